#pragma once

#include <QString>

// The desktop's "open" action for web addresses, "mailto:" addresses and files.
class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual void open(const QString &address) = 0;
};

class QtDesktop final : public Desktop
{
public:
    void open(const QString &address) override;
};
