#pragma once

#include <QDialog>

namespace app {

/// The about box "ab": a picture with the program's name, version and platform over it, and OK.
class Tab : public QDialog
{
    Q_OBJECT
public:
    explicit Tab(QWidget* parent = nullptr);

    /// OK: closes the box.
    void Button1Click();

    /// The family of systems the program runs on, as the box names it ("Linux").
    static QString platformName();

    /// The picture of the box, 450 by 150.
    static QPixmap picture();
};

} // namespace app
