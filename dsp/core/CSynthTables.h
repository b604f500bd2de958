// The process-wide DSP tables and their builders, below the engine so that every layer may read them.
#pragma once

#include <cstdint>

#include "dsp/core/CPublishedTable.h"

// CMidiSynthEngine derives from this class, so CMidiSynthEngine::sinTable and the other names
// stay valid. Nothing here knows the engine; the rate-dependent sets are built for the values
// passed in.
class CSynthTables {
public:
    // Built once at start-up (InitializeStaticTables), before any channel renders, and never
    // changed afterwards. "Value table with slopes": 128 values T followed by 128 slopes S;
    // a 14-bit value v converts as T[v >> 7] + S[v >> 7] * (v & 127).
    static float EnvelopeCurves[9][1025];
    static float EnvelopeCurves2[17][1025];
    static float oneTable[1040];
    static float sinTable[512 + 16];
    static float sinTable2[1024 + 16];
    static double BeatFrequencyTriplets[3];
    static double BeatFrequencyTripletsReverse[3];
    static float TempoTable[256];
    static float BeatFrequencyMultiplier[16];
    static float BeatFrequencyMultiplierReverse[16];
    static float VolumeTable[256];
    static float VolumeTableExp[256];
    static float VolumeTableLinear[256];
    static float VolumeTableDoubleSided[256];
    static float BitDepthTable2[256];
    static float SampleAndHoldTable[128];
    static float SampleAndHoldTanTable[256];
    static float SampleAndHoldTanTable2[128];
    static float SampleAndHoldTanTable3[128];
    static float SampleAndHoldTanTable4[128];
    static float DriveTable[256];
    static float BitDepthTable[256];
    static double EnvelopeDecayTable[1024];
    static double EnvelopeDecayTable2[128];
    static float keySensitivityTable[64][128];
    static int16_t harmonicOffsets[33];
    static float SaturationTable[256];
    static float SaturationGainTable[256];
    static float playSpeeds[256];
    static float fineTunes[256];
    static float pitchBends[4097];
    static float fineTunes2[256];
    static float subCentTunes[32];
    static float LinearTable[256];
    static float LinearTable2[512];
    static float SincTable2[512];
    static float SincTable8[256 * 8];
    static float SincTable16[256 * 16];
    static float LFOFrequencyTable[256];
    static float LFOFrequencyTable2[512];
    static int16_t Primes[8192];
    static int32_t NoteEQIndexInt[128];
    static int32_t NoteEQIndexFrac[128];
    static int16_t FeedbackIIRLengths[128];
    static float TanHTable[4112];
    static float TanHTableAsym[4112];
    static float TanHTableAsym2[4112];
    static float VelocitySensitivityTable[65][4];
    static float LFODetuneTable[256];
    static float VocoderFreqMultiplierTable[256];
    static float VocoderInitialFrequencyTable[128];
    static float phaseWarpTables[3][2049];
    static float syncWindows[5][2049];

    // Measured filter behaviour (generated data): 153 frequencies; the effective cutoff per
    // whole hertz 0..20001; nine resonance gain curves of 153 points.
    static const float Moog4FrequencyTable[153];
    static const float moogNewCutoffTable[20002];
    static const float moogNewResoTable0[153];
    static const float moogNewResoTable1[153];
    static const float moogNewResoTable2[153];
    static const float moogNewResoTable3[153];
    static const float moogNewResoTable4[153];
    static const float moogNewResoTable5[153];
    static const float moogNewResoTable6[153];
    static const float moogNewResoTable7[153];
    static const float moogNewResoTable8[153];

    // Tables of the sample rate (and the filter settings). A rebuild fills a new set and then
    // publishes it; sets are kept for the life of the process, so a reader, or a channel that
    // keeps a pointer into a table, never sees a half-written or freed table.
    static CPublishedTable<float> EnvelopeDurationTable;                   // value table with slopes
    static CPublishedTable<float> VocoderEnvCoefs;                         // 128
    static CPublishedTable<int32_t> DelayTable;                            // 128 values + 128 slopes
    static CPublishedTable<float> FilterFrequencyTable;                    // value table with slopes
    static CPublishedTable<float> FilterQTable;                            // value table with slopes
    static CPublishedTable<float> Moog4ResoTable;                          // value table with slopes
    static CPublishedTable<float> FilterQ2Table;                           // 128
    static CPublishedTable<float> RaisedCosineTable;                       // value table with slopes
    static CPublishedTable<float> CombFeedbackTable;                       // value table with slopes
    static CPublishedTable<float> CombGainTablePositive;                   // value table with slopes
    static CPublishedTable<float> CombGainTableNegative;                   // value table with slopes
    static CPublishedTable<float> FilterQGainTable;                        // value table with slopes
    static CPublishedTable<float> FrequencyTable;                          // value table with slopes
    static CPublishedTable<float> MoogNewResoTables[12];                   // 9728 each
    static CPublishedTable<float> ZDFTangentTable;                         // 19456
    static CPublishedTable<float> ZDFTangentTable2;                        // 19456
    static CPublishedTable<float> ZDFTangentTableG2;                       // 19456
    static CPublishedTable<float> ZDFTangentTableG3;                       // 19456
    static CPublishedTable<float> ZDFTangentTableG4;                       // 19456
    static CPublishedTable<float> ZDFResonanceScalingTable;                // 384 + 19840
    static CPublishedTable<float> MoogNewA1Coefficient;                    // 9728
    static CPublishedTable<float> MoogNewB0Coefficient;                    // 9728
    static CPublishedTable<float> MoogNewB0HPCoefficient;                  // 9728
    static CPublishedTable<float> Moog4A1Coefficient;                      // 9728
    static CPublishedTable<float> Moog4B0Coefficient;                      // 9728
    static CPublishedTable<float> ResonanceScalingTable;                   // 8193
    static CPublishedTable<float> ResonanceScalingTableOne;                // 8193
    static CPublishedTable<float> ResonanceScalingTableTT303_Ladder;       // 8193
    static CPublishedTable<float> ResonanceScalingTableTT303_DiodeLadder;  // 8193
    static CPublishedTable<float> ResonanceScalingTableTT303_SVF;          // 8193
    static CPublishedTable<float> CombFrequencyTable;                      // 9729
    static CPublishedTable<float> TangentTable;                            // 9729
    static CPublishedTable<float> TangentTable2;                           // 9729
    static CPublishedTable<float> TangentTable3;                           // 9729
    static CPublishedTable<int32_t> NoteFilterTableIndex;                  // 256
    static CPublishedTable<float> AllpassCoefficients;                     // 256

    // Builds every rate-independent table, once per process (later calls do nothing).
    static void InitializeStaticTables();
    static void CreateEnvelopeCurves();
    static void CreateEnvelopeCurves2();
    static void CalculatePlaySpeeds();
    static void CalculateSincTable();
    static void CalculateLFOFrequencies();
    static void CreateWaveShapers();

    // frequency := 220 * 2^(((note - 57) * 100 + cents) / 1200) hertz.
    static void MidiNote2Frequency(double* frequency, short note, short cents);
    // The play-speed factor of a pitch offset in 1/2048 semitone (the lowest four bits step in
    // sixteenths of a cent). Offsets beyond +-128 octave steps are held at the table's ends.
    static float CalculatePlaySpeed(int pitch);
    // One-pole low-pass coefficients for k = tan(pi fc / fs).
    static void CreateIIR1LPFilterCoefficients(float k, float gain, float* b0, float* a1);
    static void CreateIIR1LPFilterCoefficients(float k, float gain, double* b0, float* a1);

    // Rebuild the rate-dependent tables for given values (CalculateEnvelopeDurations returns the
    // longest envelope duration in samples); safe to call from several threads, never from the
    // render thread.
    static float CalculateEnvelopeDurations(int sampleRate, float minDurationMs, float maxDurationMs);
    // The envelope durations (a value table with slopes) and the delays (128 values + 128
    // slopes) in samples of a set built for these values, without publishing it: what a channel
    // at that rate plays once its host runs the engine at it, whatever rate another channel's
    // host has published the tables for. Null for values no set is built for; never from the
    // render thread.
    static const float* EnvelopeDurationsAt(int sampleRate, float minDurationMs, float maxDurationMs);
    static const int32_t* DelaysAt(int sampleRate, float minDurationMs, float maxDurationMs);
    static void CalculateFilterTables(int sampleRate, float maxFilterFrequency, float minResonance, float maxResonance,
                                      int keyfollowOffset);

    // A buffer aligned to 64 bytes whose first 4 * floor(n / 4) bytes are zero; *raw receives
    // the allocation (free it as a char array).
    static float* Allocate32ByteAlignedMemory(int count, void** raw, int elementSize);
    // Fills length + 1 values: a window that is 1 in the middle and rises over its first and
    // falls over its last floor((length / 2) * fraction) values as 0.5 - 0.5 cos; the last
    // value is 0. Fraction 0 gives a flat window. Length must be even.
    static void CreateCosineWindow(float* window, int length, float fraction);

    // ==== Process-wide DSP settings ====
    // The global tuning offset in 1/64 semitone (768 per octave), from the A4 reference.
    static int32_t m_globalTuneCents;
    static int GetGlobalTuneCents() { return m_globalTuneCents; }

protected:
    CSynthTables() = default;
    ~CSynthTables() = default;

private:
    // The steps of InitializeStaticTables, in the order it runs them.
    static void CreateSineTables();
    static void CreateTempoTables();
    static void CreateVolumeTables();
    static void CreateBitDepthTables();
    static void CreateSampleAndHoldTables();
    static void CreateDriveTable();
    static void CreateEnvelopeDecayTables();
    static void CreateKeySensitivityTable();
    static void CreateHarmonicOffsets();
    static void CreateSaturationTables();
    static void CreatePrimes();
    static void CreateNoteEQIndexes();
    static void CreateFeedbackIIRLengths();
    static void CreateVelocitySensitivityTable();
    static void CreateLFODetuneTable();
    static void CreateVocoderTables();
    static void CreatePhaseWarpTables();
    static void CreateSyncWindows();
};
