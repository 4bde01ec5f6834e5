/*
 * Keeps two fixed arrays of error details with their counts, plus a stamp naming the action in
 * which they were collected. Adding, counting, reading and Clear all start with DropAbandoned,
 * which compares the stamp with a counter shared by every list and wipes leftovers. EndOfAction
 * only advances that counter, so entries stay in memory until the list is next used.
 * ExpireErrorDetailsWhenIdle ties the counter to the Qt event dispatcher.
 */
#include "designer/model/services/TExtLumoError.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

uint64_t TExtLumoError::currentAction_ = 0;

TExtLumoError::TExtLumoError()
{
    Reset();
}

void TExtLumoError::DropAbandoned() const
{
    // With action_ 4 and currentAction_ 5 the entries are wiped and the stamp becomes 5; the next
    // call in the same action returns here at once.
    if (action_ == currentAction_)
        return;
    // The stamp moves even when the list is empty. Otherwise an entry added next would carry the
    // old stamp and be dropped by the following call.
    action_ = currentAction_;
    if (codeCount_ > 0 || textCount_ > 0) {
        for (auto& c : codes_)
            c = TExtLumoErrorStruct();
        for (auto& t : texts_)
            t = TExtLumoErrorStrings();
        codeCount_ = 0;
        textCount_ = 0;
    }
}

int TExtLumoError::AddCode(int32_t code, const TLumoContents& text)
{
    DropAbandoned();
    if (codeCount_ >= MaxEntries)
        return -1;
    codes_[codeCount_].Code = code;
    codes_[codeCount_].Text = text;
    ++codeCount_;
    return 0;
}

int TExtLumoError::AddMessage(const TLumoContents& text, const TLumoContents& source)
{
    DropAbandoned();
    if (textCount_ >= MaxEntries)
        return -1;
    texts_[textCount_].Text = text;
    texts_[textCount_].Source = source;
    ++textCount_;
    return 0;
}

void TExtLumoError::Reset()
{
    for (auto& c : codes_)
        c = TExtLumoErrorStruct();
    for (auto& t : texts_)
        t = TExtLumoErrorStrings();
}

void TExtLumoError::Clear()
{
    DropAbandoned();
    if (codeCount_ > 0 || textCount_ > 0) {
        Reset();
        codeCount_ = 0;
        textCount_ = 0;
    }
}

int TExtLumoError::GetCodeCount() const
{
    DropAbandoned();
    return codeCount_;
}

int TExtLumoError::GetCount() const
{
    DropAbandoned();
    return textCount_;
}

int TExtLumoError::GetEntry(int32_t& code, TLumoContents& text, int n) const
{
    DropAbandoned();
    if (n < 0 || n >= codeCount_) {
        code = -1;
        text = TLumoContents();
        return -1;
    }
    code = codes_[n].Code;
    text = codes_[n].Text;
    return 0;
}

int TExtLumoError::GetTextEntry(int n, TLumoContents& text, TLumoContents& source) const
{
    DropAbandoned();
    if (n < 0 || n >= textCount_) {
        text = TLumoContents();
        source = TLumoContents();
        return -1;
    }
    text = texts_[n].Text;
    source = texts_[n].Source;
    return 0;
}

void TExtLumoError::EndOfAction()
{
    ++currentAction_;
}

TExtLumoError& ExtLumoError()
{
    // Made on first use, so it exists before any other global needs it, and
    // kept to the end of the program.
    static TExtLumoError* list = new TExtLumoError;
    return *list;
}

bool ExpireErrorDetailsWhenIdle()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher)
        return false;
    // The QPointer turns null when the dispatcher is destroyed, so a later dispatcher is connected
    // afresh, while a living one is never connected twice.
    static QPointer<QAbstractEventDispatcher> connected;
    if (connected == dispatcher)
        return true;
    connected = dispatcher;
    // The dispatcher is also the context object, so the connection ends with it. The loop level is
    // 1 in the outermost loop and 2 in a dialog opened from it, where the counter stays put.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] {
        // The outermost loop is waiting for the user: the action is over.
        // Nested loops (modal dialogs, message boxes) belong to an action.
        if (QThread::currentThread()->loopLevel() <= 1)
            TExtLumoError::EndOfAction();
    });
    return true;
}
