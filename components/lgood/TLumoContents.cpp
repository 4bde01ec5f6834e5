/*
 * Holds a text in one of two forms, ANSI bytes or UTF-16, with wide_ telling which of the two
 * strings is live while the other stays empty. Work on two narrow values stays on the bytes; once
 * a wide value takes part, the code page functions supply the wide form. Insertion, removal and
 * appending pass through replace, which clamps its range and turns this value wide when it has to.
 * Lookups and comparisons convert temporary copies and leave their operands as they are.
 */
#include "components/lgood/TLumoContents.h"

#include "platform/win/codepage/CodePage.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace {

// Clamps a position and a count to a text of size units.
void Clamp(int size, int& pos, int& n)
{
    if (pos < 0)
        pos = 0;
    if (pos > size)
        pos = size;
    // A negative count, npos included, means the rest of the text. With size 10, pos 7 and n 5, n
    // becomes 3. Testing n against size - pos avoids the overflow that pos + n could cause, but it
    // relies on pos being clamped first.
    if (n < 0 || n > size - pos)
        n = size - pos;
}

} // namespace

TLumoContents::TLumoContents(char c) : n_(1, c) {}
TLumoContents::TLumoContents(size_t count, char c) : n_(count, c) {}
TLumoContents::TLumoContents(char16_t c) : wide_(true), w_(1, c) {}
TLumoContents::TLumoContents(size_t count, char16_t c) : wide_(true), w_(count, c) {}
TLumoContents::TLumoContents(const char* s) : n_(s ? s : "") {}
TLumoContents::TLumoContents(const char* s, size_t n) : n_(s ? std::string(s, n) : std::string()) {}
// A null pointer gives an empty text that still counts as wide, so mixing it with narrow text
// gives a wide result.
TLumoContents::TLumoContents(const char16_t* s) : wide_(true), w_(s ? s : u"") {}
TLumoContents::TLumoContents(const char16_t* s, size_t n) : wide_(true), w_(s ? std::u16string(s, n) : std::u16string()) {}
TLumoContents::TLumoContents(const std::string& s) : n_(s) {}
TLumoContents::TLumoContents(const std::u16string& s) : wide_(true), w_(s) {}

// The assignments build a complete temporary and then move it in, so s may point into this value's
// own text. The form held afterwards is that of the argument, not the one held before.
TLumoContents& TLumoContents::operator=(const char* s)
{
    return *this = TLumoContents(s);
}
TLumoContents& TLumoContents::operator=(const char16_t* s)
{
    return *this = TLumoContents(s);
}
TLumoContents& TLumoContents::operator=(const std::string& s)
{
    return *this = TLumoContents(s);
}
TLumoContents& TLumoContents::operator=(const std::u16string& s)
{
    return *this = TLumoContents(s);
}

const char* TLumoContents::c_str() const
{
    if (!wide_)
        return n_.c_str();
    // The pointer returned refers to the cache, so it lasts only until the next c_str call on a
    // wide value, or until this object is assigned to or destroyed.
    nCache_ = WideToAnsi(w_);
    return nCache_.c_str();
}

const char16_t* TLumoContents::w_str() const
{
    if (wide_)
        return w_.c_str();
    wCache_ = AnsiToWide(n_);
    return wCache_.c_str();
}

std::string TLumoContents::narrow() const
{
    return wide_ ? WideToAnsi(w_) : n_;
}

std::u16string TLumoContents::wide() const
{
    return wide_ ? w_ : AnsiToWide(n_);
}

std::string TLumoContents::utf8() const
{
    return WideToUtf8(wide());
}

TLumoContents TLumoContents::FromUtf8(std::string_view text)
{
    const std::u16string wide = Utf8ToWide(text);
    // The conversion back to the code page is only a trial: lossy reports whether a character was
    // replaced on the way, and then the wide text is kept instead.
    bool lossy = false;
    std::string narrow = WideToAnsi(wide, CP_ACP, &lossy);
    if (!lossy)
        return TLumoContents(narrow);
    return TLumoContents(wide);
}

void TLumoContents::make_wide()
{
    if (wide_)
        return;
    w_ = AnsiToWide(n_);
    // Clearing the old form keeps only one string filled, so str() is empty for a wide value.
    n_.clear();
    wide_ = true;
}

void TLumoContents::make_narrow()
{
    if (!wide_)
        return;
    n_ = WideToAnsi(w_);
    w_.clear();
    wide_ = false;
}

int TLumoContents::find(const TLumoContents& what, int pos) const
{
    if (pos < 0)
        pos = 0;
    // A start equal to the length is allowed: an empty needle is found there, so searching "abc"
    // for "" from 3 gives 3.
    if (pos > length())
        return -1;
    size_t r;
    if (!wide_ && !what.wide_)
        r = n_.find(what.n_, size_t(pos));
    else if (wide_)
        r = w_.find(what.wide(), size_t(pos));
    else
        // A wide needle in narrow text: positions are those of the narrow
        // text, which match the wide form unit for unit in single-byte code pages.
        r = wide().find(what.w_, size_t(pos));
    return r == std::string::npos ? -1 : int(r);
}

int TLumoContents::find(char c, int pos) const
{
    // Wrapping the character selects the text overload, which settles the mixed forms.
    return find(TLumoContents(c), pos);
}

int TLumoContents::find(char16_t c, int pos) const
{
    return find(TLumoContents(c), pos);
}

TLumoContents TLumoContents::substr(int pos, int n) const
{
    Clamp(length(), pos, n);
    return wide_ ? TLumoContents(w_.substr(size_t(pos), size_t(n))) : TLumoContents(n_.substr(size_t(pos), size_t(n)));
}

TLumoContents& TLumoContents::insert(int pos, const TLumoContents& text)
{
    int n = 0;
    return replace(pos, n, text);
}

TLumoContents& TLumoContents::remove(int pos, int n)
{
    // The replacement is an empty narrow text, which leaves the form as it is: a wide value stays
    // wide and a narrow one is cut as bytes.
    return replace(pos, n, TLumoContents());
}

TLumoContents& TLumoContents::replace(int pos, int n, const TLumoContents& text)
{
    Clamp(length(), pos, n);
    if (!wide_ && !text.wide_) {
        n_.replace(size_t(pos), size_t(n), text.n_);
    } else {
        make_wide();
        // text.wide() returns a copy, so a wide value can be inserted into itself.
        w_.replace(size_t(pos), size_t(n), text.wide());
    }
    return *this;
}

TLumoContents& TLumoContents::assign(const TLumoContents& text)
{
    return *this = text;
}

TLumoContents& TLumoContents::assign(const char* s, size_t n)
{
    return *this = TLumoContents(s, n);
}

TLumoContents& TLumoContents::assign(const char16_t* s, size_t n)
{
    return *this = TLumoContents(s, n);
}

TLumoContents& TLumoContents::resize(int n, char16_t fill)
{
    if (n < 0)
        n = 0;
    if (wide_) {
        // One call both cuts and grows the text; the fill matters only when it grows.
        w_.resize(size_t(n), fill);
    } else if (fill < 0x80) {
        n_.resize(size_t(n), char(fill));
    } else {
        // A fill outside ASCII needs the code page. Only the first byte of its conversion is used,
        // with a blank when the conversion gives nothing.
        std::string f = WideToAnsi(std::u16string(1, fill));
        n_.resize(size_t(n), f.empty() ? ' ' : f[0]);
    }
    return *this;
}

TLumoContents& TLumoContents::to_lower()
{
    if (wide_)
        w_ = WideToLower(w_);
    else
        n_ = AnsiToLower(n_);
    return *this;
}

TLumoContents& TLumoContents::to_upper()
{
    if (wide_)
        w_ = WideToUpper(w_);
    else
        n_ = AnsiToUpper(n_);
    return *this;
}

TLumoContents& TLumoContents::strip(StripType type, char16_t c)
{
    auto doStrip = [&](auto& s, auto ch) {
        // The type is tested as bits, so Both (3) runs the two branches. Trimming the tail first
        // leaves fewer units to move when the front is erased.
        if (type & Trailing)
            while (!s.empty() && s.back() == ch)
                s.pop_back();
        if (type & Leading) {
            size_t i = 0;
            while (i < s.size() && s[i] == ch)
                ++i;
            s.erase(0, i);
        }
    };
    if (wide_)
        doStrip(w_, c);
    else if (c < 0x80)
        doStrip(n_, char(c));
    return *this;
}

char16_t TLumoContents::at(int pos) const
{
    if (pos < 0 || pos >= length())
        return 0;
    if (wide_)
        return w_[size_t(pos)];
    return AnsiToWide(std::string_view(&n_[size_t(pos)], 1))[0];
}

TLumoContents& TLumoContents::operator+=(const TLumoContents& other)
{
    return replace(length(), 0, other);
}

TLumoContents operator+(const TLumoContents& a, const TLumoContents& b)
{
    TLumoContents r(a);
    r += b;
    return r;
}

bool operator==(const TLumoContents& a, const TLumoContents& b)
{
    if (!a.wide_ && !b.wide_)
        return a.n_ == b.n_;
    return a.wide() == b.wide();
}

bool operator>(const TLumoContents& a, const TLumoContents& b)
{
    // Bytes are compared as unsigned, so 0xE9 sorts after 'z' (0x7A) even where char is signed.
    // The operands are passed in reverse because a > b is the same as b < a.
    if (!a.wide_ && !b.wide_)
        return std::lexicographical_compare(b.n_.begin(), b.n_.end(), a.n_.begin(), a.n_.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    return a.wide() > b.wide();
}

TLumoContents TLumoContents::FromClipboard()
{
    // The clipboard belongs to the GUI application object. With no application, or only a
    // QCoreApplication, the cast gives null and the result is an empty narrow text.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return TLumoContents();
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return TLumoContents();
    return TLumoContents(QStringToWide(cb->text()));
}
