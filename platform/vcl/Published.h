// Published text properties of our own components, by name, as the
// component library's streaming and translation see them. Qt's widgets have
// their own accessors (the translator maps those); a component of ours that
// adds text properties (a panel's Title, a bar manager's Categories) answers
// them here.
#pragma once

#include <QString>
#include <QStringList>

namespace vcl {

class TPublishedTexts {
public:
    virtual ~TPublishedTexts() = default;
    // A text property: false when the component has none of that name.
    virtual bool GetPublishedText(const QString& /*name*/, QString& /*value*/) const { return false; }
    virtual bool SetPublishedText(const QString& /*name*/, const QString& /*value*/) { return false; }
    // A string-list property ("Categories"): false when there is none.
    virtual bool GetPublishedStrings(const QString& /*name*/, QStringList& /*value*/) const { return false; }
    virtual bool SetPublishedStrings(const QString& /*name*/, const QStringList& /*value*/) { return false; }
};

} // namespace vcl
