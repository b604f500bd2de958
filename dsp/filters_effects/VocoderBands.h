// The vocoder's bands side by side, a band in each lane, written once over the vector's width.
#pragma once

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CVocoder.h"

namespace vocoderbands {

// What the bands read and keep: each band's section coefficients (b0, b1, b2, a1, a2), its
// sections' states on the modulator and on the carrier, and its envelope.
struct SBandState {
    const float (*coefficients)[5];
    float (*modulator)[CVocoder::kSections][2];
    float (*carrier)[CVocoder::kSections][2];
    float* envelope;
};

}  // namespace vocoderbands

// The routines, in the namespace of the including file's instruction set (Simd.h).
inline namespace MIROVEL_SIMD_ISA {
namespace vocoderlanes {

using vocoderbands::SBandState;

// A band's value in each lane of the group that starts at band first.
template <typename V, typename Get>
inline V Bands(int first, Get get) {
    alignas(32) float values[V::kLanes];
    for (int l = 0; l < V::kLanes; ++l) values[l] = get(first + l);
    return V::Lanes(values);
}

// A square of V::kLanes rows of V::kLanes values, the row i from row(i) on, turned: columns[j]
// holds value j of every row, row i in lane i.
template <typename V, typename Row>
inline void TurnSquare(Row row, V* columns) {
    if constexpr (V::kLanes == 4) {
        __m128 a = _mm_loadu_ps(row(0)), b = _mm_loadu_ps(row(1)), c = _mm_loadu_ps(row(2)), d = _mm_loadu_ps(row(3));
        Transpose4(a, b, c, d);
        columns[0] = F4(a);
        columns[1] = F4(b);
        columns[2] = F4(c);
        columns[3] = F4(d);
    } else {
#ifdef __AVX__
        __m256 square[8];
        for (int i = 0; i < 8; ++i) square[i] = _mm256_loadu_ps(row(i));
        Transpose8(square);
        for (int j = 0; j < 8; ++j) columns[j] = F8(square[j]);
#endif
    }
}

// The band in lane slot of the bands' vectors: the inner bands 1 to 14 first, then the outer
// bands 0 and 15, so that only the last vector holds bands with fewer sections.
constexpr int BandOfSlot(int slot) {
    return slot < CVocoder::kBands - 2 ? slot + 1 : (slot == CVocoder::kBands - 2 ? 0 : CVocoder::kBands - 1);
}

// The bands' noise of V::kLanes frames from k on, a row a frame: rows[j][slot] is the noise of
// the band in that slot at frame k + j, turned from the bands' runs a square of V::kLanes bands
// at a time.
template <typename V>
inline void NoiseRows(const float* const* noise, int k, float (*rows)[CVocoder::kBands]) {
    for (int first = 0; first < CVocoder::kBands; first += V::kLanes) {
        V columns[V::kLanes];
        TurnSquare<V>([&](int i) { return noise[BandOfSlot(first + i)] + k; }, columns);
        for (int j = 0; j < V::kLanes; ++j) columns[j].Store(rows[j] + first);
    }
}

inline F4 Mask(const bool* flags, const F4*) { return F4Lanes::Mask(flags); }
#ifdef __AVX__
inline F8 Mask(const bool* flags, const F8*) { return F8Lanes::Mask(flags); }
#endif

// A section of every band of a group; lanes outside active keep their input and state (the
// outer bands have one section, the others three). With kEveryLane every lane runs the section.
template <bool kEveryLane, typename V>
inline V RunSections(const V* c, V x, V z, V* st, V active) {
    const V s = x + c[3] * st[0] + c[4] * st[1] + z;
    const V y = c[0] * s + c[1] * st[0] + c[2] * st[1];
    if constexpr (kEveryLane) {
        st[1] = st[0];
        st[0] = s;
        return y;
    }
    st[1] = Select(active, st[0], st[1]);
    st[0] = Select(active, s, st[0]);
    return Select(active, y, x);
}

// Every band of a frame before the next frame, V::kLanes bands to a vector in the slots'
// order: the bands' sections wait on each other only within a band. Each band does the
// operations of the band-by-band form, and the frame sums the bands in their order.
template <typename V>
void VocodeAcross(const SBandState& state, const float* carrier, const float* modulator, float* out,
                  const float* const* noise, const float* P, float ca, float cr, float dry, int n) {
    constexpr int kBands = CVocoder::kBands;
    constexpr int kSections = CVocoder::kSections;
    constexpr int kLanes = V::kLanes;
    constexpr int kGroups = kBands / kLanes;
    V c[kGroups][5], mod[kGroups][kSections][2], car[kGroups][kSections][2], e[kGroups], p[kGroups];
    V active[kGroups][kSections];
    for (int g = 0; g < kGroups; ++g) {
        const int first = kLanes * g;
        for (int i = 0; i < 5; ++i) {
            c[g][i] = Bands<V>(first, [&](int slot) { return state.coefficients[BandOfSlot(slot)][i]; });
        }
        for (int s = 0; s < kSections; ++s) {
            for (int h = 0; h < 2; ++h) {
                mod[g][s][h] = Bands<V>(first, [&](int slot) { return state.modulator[BandOfSlot(slot)][s][h]; });
                car[g][s][h] = Bands<V>(first, [&](int slot) { return state.carrier[BandOfSlot(slot)][s][h]; });
            }
            bool flags[kLanes];
            for (int l = 0; l < kLanes; ++l) {
                const int band = BandOfSlot(first + l);
                flags[l] = s == 0 || (band != 0 && band != kBands - 1);
            }
            active[g][s] = Mask(flags, static_cast<const V*>(nullptr));
        }
        e[g] = Bands<V>(first, [&](int slot) { return state.envelope[BandOfSlot(slot)]; });
        p[g] = Bands<V>(first, [&](int slot) { return P[BandOfSlot(slot)]; });
    }
    const V attack(ca), attackRest(1.0f - ca), release(cr), releaseRest(1.0f - cr);
    // A run of frames at a time: the frames' noise comes in rows, turned a square of bands at a
    // time, every band of a frame runs before the next frame, and the frames then sum their
    // bands in their order, a vector of frames at a time.
    constexpr int kRun = 64;
    constexpr int kBandZero = kBands - 2, kBandLast = kBands - 1;  // their slots
    alignas(32) float noiseRows[kRun][kBands];
    alignas(32) float v[kRun][kBands];
    for (int k0 = 0; k0 < n; k0 += kRun) {
        const int count = n - k0 < kRun ? n - k0 : kRun;
        int j = 0;
        for (; j + kLanes <= count; j += kLanes) NoiseRows<V>(noise, k0 + j, noiseRows + j);
        for (; j < count; ++j) {
            for (int slot = 0; slot < kBands; ++slot) noiseRows[j][slot] = noise[BandOfSlot(slot)][k0 + j];
        }
        for (int f = 0; f < count; ++f) {
            const int k = k0 + f;
            for (int g = 0; g < kGroups; ++g) {
                const V z = V::Lanes(noiseRows[f] + kLanes * g);
                V m(modulator[k]);
                V y(carrier[k]);
                m = RunSections<true>(c[g], m, z, mod[g][0], active[g][0]);
                y = RunSections<true>(c[g], y, z, car[g][0], active[g][0]);
                for (int sct = 1; sct < kSections; ++sct) {
                    // Only the last group holds bands with fewer sections.
                    if (g == kGroups - 1) {
                        m = RunSections<false>(c[g], m, z, mod[g][sct], active[g][sct]);
                        y = RunSections<false>(c[g], y, z, car[g][sct], active[g][sct]);
                    } else {
                        m = RunSections<true>(c[g], m, z, mod[g][sct], active[g][sct]);
                        y = RunSections<true>(c[g], y, z, car[g][sct], active[g][sct]);
                    }
                }
                const V level = Abs(m);
                e[g] = z + Select(Below(e[g], level), attack * e[g] + attackRest * level,
                                  release * e[g] + releaseRest * level);
                (z + p[g] * e[g] * y).Store(v[f] + kLanes * g);
            }
        }
        // The sums V::kLanes frames at a time, a frame a lane, from the slots' rows turned: band 0
        // with the dry carrier, bands 1 to 14 in their slots' order, then band 15.
        int f = 0;
        for (; f + kLanes <= count; f += kLanes) {
            V bands[kLanes];
            TurnSquare<V>([&](int i) { return v[f + i] + (kBands - kLanes); }, bands);
            V sum = bands[kBandZero - (kBands - kLanes)] + V(dry) * V::Lanes(carrier + k0 + f);
            for (int first = 0; first < kBands; first += kLanes) {
                TurnSquare<V>([&](int i) { return v[f + i] + first; }, bands);
                for (int b = 0; b < kLanes && first + b < kBandZero; ++b) sum = sum + bands[b];
            }
            sum = sum + bands[kBandLast - (kBands - kLanes)];
            sum.Store(out + k0 + f);
        }
        for (; f < count; ++f) {
            float sum = v[f][kBandZero] + dry * carrier[k0 + f];
            for (int slot = 0; slot < kBandZero; ++slot) sum += v[f][slot];
            out[k0 + f] = sum + v[f][kBandLast];
        }
    }
    for (int g = 0; g < kGroups; ++g) {
        alignas(32) float x[kLanes];
        const auto scatter = [&](V from, auto into) {
            from.Store(x);
            for (int l = 0; l < kLanes; ++l) into(BandOfSlot(kLanes * g + l)) = x[l];
        };
        for (int s = 0; s < kSections; ++s) {
            for (int h = 0; h < 2; ++h) {
                scatter(mod[g][s][h], [&](int band) -> float& { return state.modulator[band][s][h]; });
                scatter(car[g][s][h], [&](int band) -> float& { return state.carrier[band][s][h]; });
            }
        }
        scatter(e[g], [&](int band) -> float& { return state.envelope[band]; });
    }
}

}  // namespace vocoderlanes
}  // namespace MIROVEL_SIMD_ISA
