#pragma once

#include <QDialog>

namespace app {

/// The about box "ab": a picture with the program's name and version over it, and OK.
class Tab : public QDialog
{
    Q_OBJECT
public:
    explicit Tab(QWidget* parent = nullptr);

    /// OK: closes the box.
    void Button1Click();

    /// The picture of the box, 450 by 150.
    static QPixmap picture();
};

} // namespace app
