#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

// The log-in window a web log-in hands its text to. A delegate that is a
// QObject is tracked, so one deleted meanwhile is never called.
template <class Delegate>
class WebLoginDelegate {
public:
    void set(Delegate* delegate)
    {
        delegate_ = delegate;
        object_ = dynamic_cast<QObject*>(delegate);
        isObject_ = !object_.isNull();
    }

    void urlLoginInfo(const QString& text, std::uint64_t platform) const
    {
        if (isObject_ ? object_.isNull() : !delegate_)
            return;
        delegate_->urlLoginInfo(text, platform);
    }

private:
    Delegate* delegate_ = nullptr;
    QPointer<QObject> object_;
    bool isObject_ = false;
};
