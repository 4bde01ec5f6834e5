// The bar manager of the tool-bar components: here only what translation
// sees of it, the names of its command categories.
#pragma once

#include "platform/vcl/Published.h"

#include <QObject>
#include <QStringList>

namespace vcl {

class TBarManager : public QObject, public TPublishedTexts {
public:
    explicit TBarManager(QObject* owner = nullptr) : QObject(owner) {}

    QStringList Categories;

    bool GetPublishedStrings(const QString& name, QStringList& value) const override
    {
        if (name != QLatin1String("Categories"))
            return false;
        value = Categories;
        return true;
    }
    bool SetPublishedStrings(const QString& name, const QStringList& value) override
    {
        if (name != QLatin1String("Categories"))
            return false;
        Categories = value;
        return true;
    }
};

} // namespace vcl
