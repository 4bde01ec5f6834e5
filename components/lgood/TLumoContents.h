// The designer's text value: either narrow text (bytes in the ANSI code
// page) or wide text (UTF-16). Operations that mix the two forms work on the
// wide form and give a wide result; positions and lengths count the units of
// the form the value holds (bytes for narrow text, UTF-16 units for wide).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TLumoContents {
public:
    static constexpr int npos = -1;
    enum StripType { Leading = 1, Trailing = 2, Both = 3 };

    TLumoContents() = default;
    explicit TLumoContents(char c);
    TLumoContents(size_t count, char c);
    explicit TLumoContents(char16_t c);
    TLumoContents(size_t count, char16_t c);
    TLumoContents(const char* s);
    TLumoContents(const char* s, size_t n);
    TLumoContents(const char16_t* s);
    TLumoContents(const char16_t* s, size_t n);
    TLumoContents(const std::string& s);
    TLumoContents(const std::u16string& s);
    TLumoContents(const TLumoContents&) = default;
    TLumoContents(TLumoContents&&) noexcept = default;
    TLumoContents& operator=(const TLumoContents&) = default;
    TLumoContents& operator=(TLumoContents&&) noexcept = default;
    TLumoContents& operator=(const char* s);
    TLumoContents& operator=(const char16_t* s);
    TLumoContents& operator=(const std::string& s);
    TLumoContents& operator=(const std::u16string& s);

    bool is_wide() const { return wide_; }
    bool empty() const { return wide_ ? w_.empty() : n_.empty(); }
    bool is_empty() const { return empty(); }
    // Count of units (bytes or UTF-16 units) of the form held.
    int length() const { return int(wide_ ? w_.size() : n_.size()); }

    // Narrow text in the ANSI code page; a wide value is converted
    // (characters the code page lacks become '?').
    const char* c_str() const;
    // Wide text; a narrow value is converted from the ANSI code page.
    const char16_t* w_str() const;
    // The stored text of each form (str for narrow values, wstr for wide).
    const std::string& str() const { return n_; }
    const std::u16string& wstr() const { return w_; }
    // The text in the other form, whatever is held.
    std::string narrow() const;
    std::u16string wide() const;
    // UTF-8: the form in which a file name goes to the file system.
    std::string utf8() const;
    // A text given in UTF-8 (a file name as the file system has it): narrow
    // when the ANSI code page holds every character, wide otherwise, so that
    // names in the code page keep the form they always had in files.
    static TLumoContents FromUtf8(std::string_view text);

    // Converts the value in place.
    void make_wide();
    void make_narrow();

    // Position of the first occurrence at or after pos, or -1.
    int find(const TLumoContents& what, int pos = 0) const;
    int find(char c, int pos = 0) const;
    int find(char16_t c, int pos = 0) const;
    TLumoContents substr(int pos, int n = npos) const;
    TLumoContents& insert(int pos, const TLumoContents& text);
    TLumoContents& remove(int pos, int n = npos);
    TLumoContents& replace(int pos, int n, const TLumoContents& text);
    TLumoContents& assign(const TLumoContents& text);
    TLumoContents& assign(const char* s, size_t n);
    TLumoContents& assign(const char16_t* s, size_t n);
    // New units are the fill character (a blank unless given).
    TLumoContents& resize(int n, char16_t fill = u' ');
    TLumoContents& to_lower();
    TLumoContents& to_upper();
    // Removes the character c (a blank unless given) at the ends chosen.
    TLumoContents& strip(StripType type = Both, char16_t c = u' ');
    // The unit at pos as a wide character (0 outside the text).
    char16_t at(int pos) const;

    TLumoContents& operator+=(const TLumoContents& other);
    friend TLumoContents operator+(const TLumoContents& a, const TLumoContents& b);
    friend bool operator==(const TLumoContents& a, const TLumoContents& b);
    friend bool operator!=(const TLumoContents& a, const TLumoContents& b) { return !(a == b); }
    friend bool operator>(const TLumoContents& a, const TLumoContents& b);
    friend bool operator<(const TLumoContents& a, const TLumoContents& b) { return b > a; }

    // The text on the clipboard (empty without a clipboard or text on it).
    static TLumoContents FromClipboard();

private:
    bool wide_ = false;
    std::string n_;
    std::u16string w_;
    // Conversions handed out by c_str and w_str for the other form.
    mutable std::string nCache_;
    mutable std::u16string wCache_;
};
