/*
 * Builds the directory as one QString and encodes it at the end. ed807Xml joins the head, which
 * leaves the root element open, one block per entry, and the tail that closes the root. The pieces
 * can also be called singly, in that order and with the same root name for head and tail.
 */
#pragma once
// The Bank of Russia's BIK directory as the tests and benchmarks make it: ED807 text in
// windows-1251, as the published file is, and the zip that carries it.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <vector>

namespace testsupport {

// Holds bare pointers and copies nothing, so the strings must outlive the account; literals do.
struct Ed807Account
{
    const char* number;
    const char* type = "CRSA";
    const char* status = "ACAC";
    // Empty leaves the DateOut attribute out. It must not be null, since its first character is
    // read.
    const char* dateOut = "";
};

// The bank's name and town are escaped when written; the other fields go into the XML as they are
// and must not hold markup characters.
struct Ed807Entry
{
    QString bik;
    QString name;
    QString nnp;
    const char* ptType = "20";
    const char* status = "PSAC";
    std::vector<Ed807Account> accounts;
    const char* rstr = "";     ///< restriction code
    const char* rstrDate = ""; ///< its date
    const char* tnp = "г";
};

inline QString xmlEscaped(const QString& s)
{
    // Replaces <, >, & and the double quote, which is enough here because the attributes are all
    // in double quotes: A"B becomes A&quot;B.
    return s.toHtmlEscaped();
}

/// The start of a directory of `date` ("2026-12-18"), up to its first entry.
inline QString ed807Head(const char* date, const char* ns = "urn:cbr-ru:ed:v2.0",
                         const char* root = "ED807")
{
    // The date fills three attributes: "2026-12-18" gives EDDate, BusinessDay and, with the time
    // added, CreationDateTime 2026-12-18T07:00:00Z.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n") +
           QStringLiteral("<%1 xmlns=\"%2\" EDNo=\"1\" EDDate=\"%3\" EDAuthor=\"4583001999\" "
                          "CreationReason=\"FCBD\" CreationDateTime=\"%3T07:00:00Z\" "
                          "InfoTypeCode=\"FIRR\" BusinessDay=\"%3\" DirectoryVersion=\"1\">\n")
               .arg(QLatin1String(root), QLatin1String(ns), QLatin1String(date));
}

inline QString ed807EntryXml(const Ed807Entry& e)
{
    QString x = QStringLiteral("<BICDirectoryEntry BIC=\"%1\">\n").arg(e.bik);
    // The tag is left open, as its ending depends on the restriction. All values go in with one
    // arg call, so a "%2" inside a bank's name is not taken for a placeholder.
    x += QStringLiteral("<ParticipantInfo NameP=\"%1\" RegN=\"1\" CntrCd=\"RU\" Rgn=\"45\" "
                        "Ind=\"101000\" Tnp=\"%2\" Nnp=\"%3\" Adr=\"ул. Неглинная, 12\" "
                        "DateIn=\"2001-05-14\" PtType=\"%4\" Srvcs=\"5\" XchType=\"1\" "
                        "UID=\"4525000000\" ParticipantStatus=\"%5\"")
             .arg(xmlEscaped(e.name), QString::fromUtf8(e.tnp), xmlEscaped(e.nnp),
                  QLatin1String(e.ptType), QLatin1String(e.status));
    // A restriction is a child element, so ParticipantInfo then needs an end tag; without one it
    // closes itself.
    if (*e.rstr)
        x += QStringLiteral(">\n<RstrList Rstr=\"%1\" RstrDate=\"%2\"/>\n</ParticipantInfo>\n")
                 .arg(QLatin1String(e.rstr), QLatin1String(e.rstrDate));
    else
        x += QStringLiteral("/>\n");
    for (const auto& a : e.accounts) {
        x += QStringLiteral("<Accounts Account=\"%1\" RegulationAccountType=\"%2\" CK=\"45\" "
                            "AccountCBRBIC=\"044525000\" DateIn=\"2001-05-14\" "
                            "AccountStatus=\"%3\"")
                 .arg(QLatin1String(a.number), QLatin1String(a.type), QLatin1String(a.status));
        // Has to come before the closing "/>" to remain an attribute of this account.
        if (*a.dateOut)
            x += QStringLiteral(" DateOut=\"%1\"").arg(QLatin1String(a.dateOut));
        x += QStringLiteral("/>\n");
    }
    x += QStringLiteral("</BICDirectoryEntry>\n");
    return x;
}

inline QString ed807Tail(const char* root = "ED807")
{
    return QStringLiteral("</%1>\n").arg(QLatin1String(root));
}

/// Text in the directory's encoding.
inline QByteArray cp1251(const QString& text)
{
    // The encoder is looked up by name, since windows-1251 is not among Qt's built-in encodings;
    // it depends on what the Qt build offers, such as ICU.
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

/// The whole file (its declaration naming windows-1251) of a directory of `date`.
inline QByteArray ed807Xml(const char* date, const std::vector<Ed807Entry>& entries,
                           const char* ns = "urn:cbr-ru:ed:v2.0", const char* root = "ED807")
{
    QString x = ed807Head(date, ns, root);
    for (const auto& e : entries)
        x += ed807EntryXml(e);
    x += ed807Tail(root);
    return cp1251(x);
}

} // namespace testsupport
