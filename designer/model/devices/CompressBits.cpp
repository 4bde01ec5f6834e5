#include "designer/model/devices/CompressBits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

unsigned MatchLength(const uint8_t* current, const uint8_t* earlier, unsigned start, unsigned limit)
{
    if (start >= limit)
        return limit;
    unsigned i = start;
    // Eight bytes at a time while they agree; the first differing bit tells
    // the first differing byte.
    while (limit - i >= 8) {
        uint64_t a, b;
        std::memcpy(&a, current + i, 8);
        std::memcpy(&b, earlier + i, 8);
        if (a != b) {
            const uint64_t diff = a ^ b;
            if constexpr (std::endian::native == std::endian::little)
                return i + unsigned(std::countr_zero(diff) / 8);
            else
                return i + unsigned(std::countl_zero(diff) / 8);
        }
        i += 8;
    }
    while (i < limit && current[i] == earlier[i])
        ++i;
    return i;
}

int WriteVarNumber(uint32_t value, uint8_t* output)
{
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (int g = groups - 1; g >= 0; --g) {
        uint8_t byte = uint8_t((value >> (7 * g)) & 0x7F);
        if (g > 0)
            byte |= 0x80;
        *output++ = byte;
    }
    return groups;
}

namespace {

// Finds, for a position of the input, the longest earlier repeat that a match
// may use (4 <= distance <= kCompressMaxDistance, length <= distance, not
// past the end of the input) and, among equally long ones, the nearest:
// exactly what trying every distance from the nearest to the farthest and
// keeping only strictly longer repeats gives, without trying them all.
//
// A repeat of 4 bytes or more starts with the same 4 bytes, so only earlier
// positions with the same first 4 bytes are candidates. Two kinds of them
// are searched apart:
//   - a position whose byte repeats fewer than 4 times: its 4 bytes tell the
//     length of that run, so the candidates are the positions with the same
//     4 bytes, linked in hash chains from the nearest back. A second chain
//     links the positions with the same 8 bytes: a repeat of 8 or more lies
//     on it, so when it holds one the shorter chain (much longer on data of
//     few byte values) need not be walked;
//   - a position inside a run of 4 or more equal bytes: its candidates lie in
//     earlier runs of the same byte, and the length of a repeat within one
//     run follows from the two run lengths alone (only the candidate whose
//     run is exactly as long can match beyond the run), so each earlier run
//     costs a few steps whatever its length.
// When a search grows costlier than comparing the whole window once, it is
// finished by the Z algorithm over the window instead (long periodic stretches
// such as halftone fills or repeated rows make every candidate long): that
// answers the same repeat in time proportional to the window.
class TRepeatFinder {
public:
    TRepeatFinder(const uint8_t* input, uint32_t n)
        : In(input), N(n), Run(n), Prev(n, -1), Head(kHashSize, -1), Prev8(n, -1), Head8(kHashSize, -1)
    {
        LastRun.fill(-1);
        // Length of the run of equal bytes that starts at each position.
        Run[n - 1] = 1;
        for (uint32_t i = n - 1; i-- > 0;)
            Run[i] = In[i] == In[i + 1] ? Run[i + 1] + 1 : 1;
        // The whole runs of 4 bytes or more, each linked to the one before
        // it of the same byte.
        std::array<int32_t, 256> previous;
        previous.fill(-1);
        for (uint32_t i = 0; i < n; i += Run[i]) {
            if (Run[i] >= 4) {
                Runs.push_back({i, Run[i], previous[In[i]]});
                previous[In[i]] = int32_t(Runs.size() - 1);
            }
        }
    }

    // The repeat for position pos: its length in *length (3 or less when
    // there is none) and its distance in *distance. Positions are asked in
    // increasing order.
    void Find(uint32_t pos, uint32_t* length, uint32_t* distance)
    {
        Best = 3;
        Dist = 0;
        *length = Best;
        *distance = Dist;
        const uint32_t rem = N - pos;
        if (pos < 4 || rem < 4)
            return;
        Admit(pos);
        const uint32_t window = std::min(pos, kCompressMaxDistance);
        Longest = std::min(rem, window); // no repeat can be longer
        Budget = int64_t(Longest) + window + 64;
        const bool finished = Run[pos] >= 4 ? SearchRuns(pos, rem, window) : SearchChain(pos, rem, window);
        if (!finished)
            SearchWindow(pos, window);
        *length = Best;
        *distance = Dist;
    }

private:
    static constexpr uint32_t kHashBits = 17;
    static constexpr uint32_t kHashSize = 1u << kHashBits;

    struct TRun {
        uint32_t Start;
        uint32_t Length;
        int32_t Previous; // the run before it of the same byte, or -1
    };

    uint32_t Hash(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, In + at, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    uint32_t Hash8(uint32_t at) const
    {
        uint64_t v;
        std::memcpy(&v, In + at, 8);
        return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
    }

    // Makes the positions up to pos - 4 (the nearest a match may reach)
    // candidates: into their hash chains, or their run into its byte's list.
    // (Their 8 bytes end by pos + 4, inside the input when a search runs.)
    void Admit(uint32_t pos)
    {
        for (; Admitted + 4 <= pos; ++Admitted) {
            if (Run[Admitted] < 4) {
                const uint32_t h = Hash(Admitted);
                Prev[Admitted] = Head[h];
                Head[h] = int32_t(Admitted);
                const uint32_t h8 = Hash8(Admitted);
                Prev8[Admitted] = Head8[h8];
                Head8[h8] = int32_t(Admitted);
            }
        }
        for (; NextRun < Runs.size() && Runs[NextRun].Start + 4 <= pos; ++NextRun)
            LastRun[In[Runs[NextRun].Start]] = int32_t(NextRun);
    }

    // Takes a candidate when it is strictly longer; candidates come nearest
    // first, so among equally long ones the nearest stays.
    void Offer(uint32_t length, uint32_t distance)
    {
        if (length > Best) {
            Best = length;
            Dist = distance;
        }
    }

    // Candidates with the same 8 bytes, then, when none of them gives 8 bytes
    // or more, all with the same 4 bytes (those include the first, so the
    // search starts over to keep the nearest of equally long ones). False
    // when the search ran out of its budget.
    bool SearchChain(uint32_t pos, uint32_t rem, uint32_t window)
    {
        int64_t work = 0;
        if (rem >= 8) {
            if (!WalkChain(Head8[Hash8(pos)], Prev8, pos, rem, window, &work))
                return false;
            if (Best >= 8)
                return true;
            Best = 3;
            Dist = 0;
        }
        return WalkChain(Head[Hash(pos)], Prev, pos, rem, window, &work);
    }

    // Walks one hash chain from its latest position back to the window's
    // start, offering every candidate that can be longer than the best.
    bool WalkChain(int32_t first, const std::vector<int32_t>& chain, uint32_t pos, uint32_t rem, uint32_t window,
                   int64_t* spent)
    {
        int64_t& work = *spent;
        for (int32_t q = first; q >= 0 && pos - uint32_t(q) <= window; q = chain[size_t(q)]) {
            const uint32_t d = pos - uint32_t(q);
            const uint32_t most = std::min(d, rem);
            ++work;
            // It cannot be longer unless it may reach past the best and
            // agrees at the byte just past it.
            if (most <= Best || In[q + Best] != In[pos + Best])
                continue;
            const uint32_t length = MatchLength(In + pos, In + q, 0, most);
            work += length / 8;
            Offer(length, d);
            if (Best == Longest)
                return true;
            if (work > Budget)
                return false;
        }
        return true;
    }

    // Candidates in earlier runs of the byte at pos, which starts a run of r
    // >= 4 bytes. For a candidate q in a run whose remaining length there is
    // k: the repeat is min(k, r) bytes when k != r (one run ends first), and r
    // plus whatever follows both runs alike when k == r; then limited by the
    // distance and the input's end. Within one run the candidates q = s + t
    // fall into three stretches by t: k > r, k == r (one position), k < r; on
    // the first and the last the length never grows with t, so the best of a
    // stretch is at its first t, taken at the largest t (nearest) that still
    // gives as much.
    bool SearchRuns(uint32_t pos, uint32_t rem, uint32_t window)
    {
        const int64_t p = pos, r = Run[pos], left = rem, far = int64_t(pos) - window;
        int64_t work = 0;
        for (int32_t k = LastRun[In[pos]]; k >= 0; k = Runs[size_t(k)].Previous) {
            const int64_t s = Runs[size_t(k)].Start, R = Runs[size_t(k)].Length;
            if (s + R - 4 < far)
                break; // this run and all before it are out of reach
            ++work;
            const int64_t tlo = std::max<int64_t>(0, far - s);
            const int64_t thi = std::min(R - 4, p - 4 - s);
            if (tlo > thi)
                continue;
            auto length = [&](int64_t t, int64_t repeat) { return std::min({repeat, p - s - t, left}); };
            // Nearest first: the stretch where the candidate's run is
            // shorter than r ...
            if (int64_t a = std::max(tlo, R - r + 1); a <= thi) {
                const int64_t v = length(a, R - a);
                const int64_t t = std::min({thi, p - s - v, R - v});
                Offer(uint32_t(v), uint32_t(p - s - t));
            }
            // ... the candidate whose run is exactly as long ...
            if (int64_t t = R - r; t >= tlo && t <= thi) {
                const uint32_t d = uint32_t(p - s - t), q = uint32_t(s + t);
                const uint32_t most = std::min(d, rem);
                if (most > Best) {
                    uint32_t v = most;
                    if (uint32_t(r) < most) {
                        // Past both runs the bytes decide; a difference at
                        // the byte just past the best rules it out early.
                        if (Best >= uint32_t(r) && In[q + Best] != In[pos + Best])
                            v = 0;
                        else
                            v = MatchLength(In + pos, In + q, uint32_t(r), most);
                        work += v / 8;
                    }
                    Offer(v, d);
                }
            }
            // ... and the stretch where it is longer than r.
            if (int64_t b = std::min(thi, R - r - 1); tlo <= b) {
                const int64_t v = length(tlo, r);
                const int64_t t = std::min(b, p - s - v);
                Offer(uint32_t(v), uint32_t(p - s - t));
            }
            if (Best == Longest)
                return true;
            if (work > Budget)
                return false;
        }
        return true;
    }

    // Every distance of the window at once: the Z algorithm over the bytes
    // ahead (as far as a repeat can reach) followed by the window, so that
    // z[Ahead + i] is how far the window's position i agrees with the bytes
    // ahead, never past pos (the distance) since the text ends there.
    void SearchWindow(uint32_t pos, uint32_t window)
    {
        Best = 3;
        Dist = 0;
        const uint32_t ahead = Longest;
        const uint32_t m = ahead + window;
        Text.resize(m);
        Z.resize(m);
        std::memcpy(Text.data(), In + pos, ahead);
        std::memcpy(Text.data() + ahead, In + pos - window, window);
        Z[0] = m;
        uint32_t l = 0, r = 0;
        for (uint32_t i = 1; i < m; ++i) {
            uint32_t z = i < r ? std::min(r - i, Z[i - l]) : 0;
            if (i + z >= r) {
                z = MatchLength(Text.data(), Text.data() + i, z, m - i);
                l = i;
                r = i + z;
            }
            Z[i] = z;
        }
        for (uint32_t d = 4; d <= window; ++d)
            Offer(std::min({Z[ahead + window - d], ahead, d}), d);
    }

    const uint8_t* In;
    const uint32_t N;
    std::vector<uint32_t> Run;   // run length from each position
    std::vector<int32_t> Prev;   // hash chain: the previous position with the same hash
    std::vector<int32_t> Head;   // hash chain: the latest position of each hash
    std::vector<int32_t> Prev8;  // the same for the hash of 8 bytes
    std::vector<int32_t> Head8;
    std::vector<TRun> Runs;      // runs of 4 bytes or more, in order
    std::array<int32_t, 256> LastRun{}; // latest admitted run of each byte
    uint32_t Admitted = 0;
    size_t NextRun = 0;
    std::vector<uint8_t> Text;   // work areas of SearchWindow
    std::vector<uint32_t> Z;
    uint32_t Best = 3, Dist = 0, Longest = 0;
    int64_t Budget = 0;
};

// Whether a match token (E, length, distance) is shorter than the bytes it
// replaces.
bool MatchPays(uint32_t length, uint32_t distance)
{
    return length >= 8 || (length == 4 && distance < 128) || (length == 5 && distance < 16384) ||
           (length == 6 && distance < 2097152) || (length == 7 && distance < 268435456);
}

} // namespace

int CompressBits(const uint8_t* input, uint8_t* output, unsigned n)
{
    if (n == 0)
        return 0;
    if (CompressBitsBound(n) > size_t(INT_MAX))
        return -1;

    // The escape is the least frequent byte value (the smallest of equally
    // rare ones), so that escaping it costs least.
    std::array<uint32_t, 256> counts{};
    for (unsigned i = 0; i < n; ++i)
        ++counts[input[i]];
    uint8_t escape = 0;
    for (int v = 1; v < 256; ++v) {
        if (counts[size_t(v)] < counts[escape])
            escape = uint8_t(v);
    }

    uint8_t* out = output;
    *out++ = escape;
    auto literal = [&](uint8_t b) {
        *out++ = b;
        if (b == escape)
            *out++ = 0;
    };
    try {
        TRepeatFinder finder(input, n);
        uint32_t pos = 0, rem = n;
        // Greedy: at each position the longest repeat when its token pays,
        // else one literal. The last 3 bytes are never the start of a match.
        do {
            uint32_t length, distance;
            finder.Find(pos, &length, &distance);
            if (MatchPays(length, distance)) {
                *out++ = escape;
                out += WriteVarNumber(length, out);
                out += WriteVarNumber(distance, out);
                pos += length;
                rem -= length;
            } else {
                literal(input[pos]);
                ++pos;
                --rem;
            }
        } while (rem > 3);
        while (rem > 0) {
            literal(input[pos++]);
            --rem;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return int(out - output);
}
