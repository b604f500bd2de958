// The live preset's persistence: the keys it writes and reads, the staged load and its locked apply step, upgrades, bank redirection, hash and preset id.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLock.h"
#include "foundation/CLogger.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CPresetBank.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"
#include "foundation/ComplexMidiSynthPresetParts.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/SPlugInChunk.h"

namespace {

using presetparts::kCount;
using presetparts::kRows;
// Byte layout shared by ReadMappings and WriteSavedValues: controller at 0, channel at 2, eight
// bytes of transformation at 4 and a sixteen-byte field for the target's identifier at 12, so 2 +
// 2 + 8 + 16 = 28. Both methods use these offsets as plain numbers, so a change here has to be
// made in each of them and breaks records already saved.
constexpr int kMappingRecordSize = 28;
// A loaded matrix's first rows route the four envelopes, whatever the file names.
constexpr int kEnvelopeRows = 4;
// Entry j is the target forced on staged row j. ApplyStagedMatrix writes it and CountListNeeds
// counts it, so the room reserved matches the rows really added.
constexpr int32_t kEnvelopeTargets[kEnvelopeRows] = {414, 429, 444, 459};

// A numbered key: the stem and the number as two upper-case hexadecimal digits.
void NumberedKey(char* key, const char* stem, int number) {
    // Number 26 with the stem "MO" gives "MO1A". Only the low eight bits of the number count, so
    // 256 would give the same key as 0, and the buffer needs five bytes.
    static const char kHex[] = "0123456789ABCDEF";
    key[0] = stem[0];
    key[1] = stem[1];
    key[2] = kHex[(number >> 4) & 15];
    key[3] = kHex[number & 15];
    key[4] = '\0';
}

using presetparts::InverseScale;

// Narrows to 32 bits by saturating instead of dropping the high bits: 3000000000 becomes
// 2147483647. The lower bound is written as a subtraction because 2147483648 does not fit an int
// literal that could then be negated.
int32_t ClampInt64(long long value) {
    if (value > 2147483647LL) {
        return 2147483647;
    }
    if (value < -2147483647LL - 1) {
        return static_cast<int32_t>(-2147483647 - 1);
    }
    return static_cast<int32_t>(value);
}

// Low byte first, whatever the host's byte order. Going through the unsigned type and back keeps
// the sign: the bytes FF FF read as -1.
int16_t ReadInt16(const uint8_t* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// The exact inverse of ReadInt16: -2 is written as FE FF.
void WriteInt16(uint8_t* bytes, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    bytes[0] = static_cast<uint8_t>(v & 0xFF);
    bytes[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// ---- Codecs and messages ----

KWChunkDataParser* CComplexMidiSynthPreset::GetPresetCodec() {
    // A codec set from outside wins over the preset's own one, which is made on first need and
    // kept for the preset's lifetime. m_pPresetCodec only borrows; m_pOwnPresetCodec is the owner.
    if (m_pPresetCodec == nullptr) {
        if (!m_pOwnPresetCodec) {
            m_pOwnPresetCodec = std::make_unique<KWChunkDataParser>();
        }
        m_pPresetCodec = m_pOwnPresetCodec.get();
    }
    return m_pPresetCodec;
}

// Ownership stays with the caller, so the codec must outlive its use here. Passing null is a way
// back: the next GetPresetCodec falls back to the preset's own codec.
void CComplexMidiSynthPreset::SetPresetCodec(KWChunkDataParser* codec) { m_pPresetCodec = codec; }

KWChunkDataParser* CComplexMidiSynthPreset::GetGroupCodec() {
    if (!m_pGroupCodec) {
        m_pGroupCodec = std::make_unique<KWChunkDataParser>();
    }
    return m_pGroupCodec.get();
}

void CComplexMidiSynthPreset::AddLoadMessage(const char* text) {
    if (text == nullptr) {
        return;
    }
    // Longer texts are cut at kMaxLoadMessageLength bytes; strnlen also stops the scan there.
    m_LoadMessages.emplace_back(text, strnlen(text, kMaxLoadMessageLength));
}

void CComplexMidiSynthPreset::ClearLoadMessages() { m_LoadMessages.clear(); }

const char* CComplexMidiSynthPreset::GetLoadMessage(int index) const {
    if (index < 0 || index >= static_cast<int>(m_LoadMessages.size())) {
        return nullptr;
    }
    // The pointer belongs to the stored string. It ends with ClearLoadMessages, which BeginLoad
    // calls for each new load, and adding a message may move it too.
    return m_LoadMessages[static_cast<size_t>(index)].c_str();
}

// The answer -1 stands both for an index out of range and for a parameter the load did not stage,
// so a caller cannot tell the two apart.
int32_t CComplexMidiSynthPreset::GetStagedValue(int index) const {
    return (index >= 0 && index < kCount) ? m_Load.cells[index] : -1;
}

// ---- Identifier and hash ----

void CComplexMidiSynthPreset::NewPresetId(char* buffer) {
    // The buffer must hold 17 bytes: eight upper-case letters derived from the user, eight
    // lower-case random ones and the terminator.
    if (buffer == nullptr) {
        return;
    }
    // One letter per four bits of the hash, the highest first, 0 to 15 giving 'A' to 'P': a hash
    // beginning 0x1F gives "BP". The same address gives the same first half each time.
    const uint32_t hash = CStringHelpers::GetHashCodeLowercase(CPresetEngineServices::Get()->GetUserEmailAddress());
    for (int i = 0; i < 8; ++i) {
        buffer[i] = static_cast<char>('A' + ((hash >> (28 - 4 * i)) & 15));
    }
    // The clock and this object's address are mixed into the seed, so two presets that ask within
    // the same clock tick still start from different seeds.
    std::minstd_rand random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
    for (int i = 8; i < 16; ++i) {
        buffer[i] = static_cast<char>('a' + (random() & 15));
    }
    buffer[16] = '\0';
}

int64_t CComplexMidiSynthPreset::GetHashCode() const { return HashIn(nullptr); }

int64_t CComplexMidiSynthPreset::HashIn(const SSavedValues* values) const {
    // The sum is unsigned so that it wraps on overflow, which a signed sum may not do. Saved
    // presets carry this number under "HASH", so a change in the weights changes the hash of
    // sounds that did not change.
    uint64_t sum = 0;
    for (int i = 0; i < kCount; ++i) {
        const int32_t* cell = CellIn(i, values);
        // Widened with its sign first, then shifted by the index modulo 32: a value of 5 at index
        // 33 adds 5 << 1 = 10. A parameter without a cell counts as 0.
        const auto value = static_cast<uint64_t>(static_cast<int64_t>(cell != nullptr ? *cell : 0));
        sum += value << (i % 32);
    }
    return static_cast<int64_t>(sum);
}

// ---- Sanitising ----

int32_t CComplexMidiSynthPreset::SanitiseStagedCell(int index, int32_t cell) const {
    const SParameterDefinition* p = GetDefinition(index);
    // Short and waveform parameters hold plain numbers and not scaled positions, so the ranges
    // below do not fit them and their cells pass unchanged, as do indexes past the visible
    // parameters.
    if (p == nullptr || p->isShort || p->isWaveform || index >= kNumberOfVisibleParameters) {
        return cell;
    }
    if (p->isDiscrete) {
        // A discrete cell is a position in its value list times 128.
        int values = p->pValueList != nullptr ? p->pValueList->GetNumberOfElements() : p->numberOfValues;
        if (cell < 0) {
            return 0;
        }
        // With five values the highest cell is (5 - 1) * 128 = 512, so 700 comes back as 512. A
        // count of zero sets no upper limit, and a cell between two positions is not rounded.
        if (values > 0 && cell > (values - 1) * 128) {
            return (values - 1) * 128;
        }
        return cell;
    }
    // A continuous cell runs from 0 to 16384.
    return cell < 0 ? 0 : (cell > 16384 ? 16384 : cell);
}

// ---- Reading ----

void CComplexMidiSynthPreset::ClearStaging(SStaging& staging) {
    // EmptyStaging leaves the list of acquired waves alone, so their references have to be given
    // back separately; a new load would otherwise pile its own on top of them.
    ReleaseStagedWaves(staging);
    EmptyStaging(staging);
}

// Resets the values but not the acquired waves. PutStagingInPlace relies on this: it empties the
// staging while the load's references are still held, and its caller releases them afterwards.
void CComplexMidiSynthPreset::EmptyStaging(SStaging& staging) {
    // The value -1 marks a cell that was not staged, and the apply then leaves the live value
    // alone. The two counts below use -1 the same way, which for mappings differs from 0.
    for (int32_t& cell : staging.cells) {
        cell = -1;
    }
    staging.mappingCount = -1;
    staging.matrixCount = -1;
    staging.resetMappings = false;
    staging.announce = false;
    staging.texts = false;
    staging.pending = false;
    staging.cellsPrepared = false;
}

// Start of each whole load. A load still waiting to be applied is dropped here, its wave
// references with it, and the messages of the earlier load go too, so messages must be added after
// this call.
void CComplexMidiSynthPreset::BeginLoad() {
    m_pStagedGroup.store(nullptr);
    if (m_Load.pending) {
        CLogger::LogDebugMessage("s", "previous load did not complete");
    }
    ClearStaging(m_Load);
    ClearLoadMessages();
}

void CComplexMidiSynthPreset::LoadParameter(int index, KWChunkDataParser* codec, int version, const char* key) {
    const SParameterDefinition* p = GetDefinition(index);
    // A locked parameter stays at -1 in the staging, so the apply keeps its live value. For a
    // waveform this also means that no resource is loaded.
    if (p == nullptr || m_nParameterLocks[index] != 0) {
        return;
    }
    // The three defaults: no codec means the preset's codec, version 0 the version of the preset
    // last applied, and no key the parameter's own id.
    if (codec == nullptr) {
        codec = GetPresetCodec();
    }
    if (version == 0) {
        version = m_nLoadedPresetVersion;
    }
    if (key == nullptr) {
        key = p->id;
    }
    if (!p->isWaveform) {
        short value = 0;
        // Definitions keep the default as a position, cells as that position times 128: a default
        // of 64 is staged as 8192 when the key is absent.
        const int32_t cell = codec->FindInt16(key, &value) ? value : p->defaultValue * 128;
        m_Load.cells[index] = cell;
        return;
    }

    CPresetEngineServices* services = CPresetEngineServices::Get();
    const int typeIndex = p->waveTypeParameter[0] != '\0' ? p->waveTypeParameterIndex : -1;
    const int32_t* typeCell = GetDefinition(typeIndex) != nullptr ? GetParameterAddress(typeIndex) : nullptr;

    long long checksum = 0;
    codec->FindInt64(key, &checksum);
    char name[256] = {};
    bool haveName = false;
    // Names are looked for only from version 60 on, under the wave's key with "name" appended.
    // Older presets are matched by checksum alone.
    if (version >= 60) {
        char nameKey[64];
        std::snprintf(nameKey, sizeof(nameKey), "%sname", key);
        haveName = codec->FindChar(nameKey, name, sizeof(name)) && name[0] != '\0';
    }
    int kind = 6;
    if (typeCell != nullptr) {
        const int32_t staged = m_Load.cells[typeIndex];
        // The staged type wins over the live one, because the wave belongs to the sound being
        // loaded. That needs the type to be staged before the wave; until then, or when the type
        // is locked, the live cell decides. Shifting by 7 divides by 128: a cell of 1024 gives
        // kind 8.
        kind = (staged >= 0 ? staged : *typeCell) >> 7;
    }
    if (kind == 7) {
        m_Load.cells[7] = 0;
        checksum = 0;
    }
    if (kind == 6 || kind == 8) {
        // The name is tried first and the checksum only if there is no name or no match for it.
        int resource = haveName ? services->GetWaveResourceIndexByName(m_pChannel, kind, name) : -1;
        if (resource < 0) {
            resource = services->GetWaveResourceIndexByChecksum(m_pChannel, kind, checksum, version);
        }
        // A missing wave does not fail the load. It leaves a message naming the parameter, and the
        // wave when its name is known, and resource 0 takes its place.
        if (resource < 0) {
            std::string message = kind == 6 ? "Missing waveform for " : "Missing wavetable for ";
            message += p->name;
            if (haveName) {
                message += " : ";
                message += name;
            }
            AddLoadMessage(message.c_str());
            resource = 0;
        }
        m_Load.cells[index] = resource;
        // A parameter without a cell plays nothing: its staged value takes no reference.
        if (GetParameterAddress(index) == nullptr) {
            kind = -1;
        } else {
            // Takes a reference that keeps the resource loaded while the preset waits to be
            // applied. The record added to the acquired list below lets ReleaseStagedWaves give it
            // back.
            services->LoadWaveResource(m_pChannel, kind, resource);
        }
    } else {
        // Kinds other than 6 and 8 store the number itself under the wave's key. It is held to 0
        // and above, since a staged -1 would read as not staged.
        m_Load.cells[index] = ClampInt64(checksum) < 0 ? 0 : ClampInt64(checksum);
    }
    // Also a cell that takes no resource now: the one it holds goes once the load is applied.
    if (m_Load.acquiredCount < kMaxReleases) {
        // Kind -1 records that there is no reference to give back; ReleaseStagedWaves skips such
        // entries.
        m_Load.acquired[m_Load.acquiredCount++] =
            SRelease{kind == 6 || kind == 8 ? kind : -1, m_Load.cells[index], index};
    }
}

void CComplexMidiSynthPreset::ReadMatrix(KWChunkDataParser* codec) {
    short rows = 0;
    codec->FindInt16("NMod", &rows);
    // A file without "NMod" counts as zero rows, and ApplyStagedMatrix then leaves the live matrix
    // as it is. More rows than the matrix holds are cut off.
    const int count = rows < 0 ? 0 : (rows > kRows ? kRows : rows);
    m_Load.matrixCount = count;
    for (int row = 0; row < count; ++row) {
        char key[8];
        long long packed = 0;
        NumberedKey(key, "MO", row);
        codec->FindInt64(key, &packed);
        char id[16] = {};
        NumberedKey(key, "MP", row);
        codec->FindChar(key, id, 15);
        // One 64-bit number holds a row: via in bits 0 to 6, source in 7 to 15, type in 16 to 31,
        // amount in 32 to 47 and curve in 48 to 63. The source keeps its place, so it is already
        // times 128, while the via is multiplied back: low bits 0x182 give source 384 and via 256,
        // which are numbers 3 and 2.
        const auto bits = static_cast<uint64_t>(packed);
        int32_t source = static_cast<int32_t>(bits & 0xFF80);
        int32_t via = static_cast<int32_t>(bits & 0x7F) * 128;
        const int32_t type = static_cast<int16_t>((bits >> 16) & 0xFFFF);
        int32_t amount = static_cast<int16_t>((bits >> 32) & 0xFFFF);
        int32_t curve = static_cast<int32_t>((bits >> 48) & 0xFFFF);
        // Sources and vias name one of the 25 modulation sources, curves one of 16.
        if (source / 128 > kNumberOfModulationSources) {
            source = 0;
        }
        if (via / 128 > kNumberOfModulationSources) {
            via = 0;
        }
        // The curve's number sits above bit 10, so a value of 16384 or more is out of range and
        // becomes 8192, which is number 8.
        if ((curve >> 10) > 15) {
            curve = 8192;
        }
        amount = CModulateableParameter::ClampToFullScale(amount);
        int32_t* staged = m_Load.matrix[row];
        // Rows name their target by id and not by index, so a saved row does not depend on the
        // order of the parameters. A target of -1 makes the apply skip the row.
        staged[0] = id[0] != '\0' ? GetParameterIndex(id) : -1;
        staged[1] = source;
        // The type is reduced to two values: 127 or less, negatives included, gives 0, and
        // anything from 128 up gives 128.
        staged[2] = type >= 128 ? 128 : 0;
        staged[3] = amount;
        staged[4] = via;
        staged[5] = curve;
    }
}

void CComplexMidiSynthPreset::ReadMappings(KWChunkDataParser* codec) {
    short count = 0;
    // Without "Mnum" the count stays -1 and the live mappings are kept. A count of 0 is different:
    // it lets a load that resets mappings clear them.
    if (!codec->FindInt16("Mnum", &count)) {
        return;
    }
    m_Load.mappingCount = 0;
    CPresetEngineServices* services = CPresetEngineServices::Get();
    const int globals = services->GetNumberOfGlobalMidiMappings();
    const int last = count > kMaxSavedMappings ? kMaxSavedMappings : count;
    // Numbers start at 1, as WriteSavedValues writes them. A record that is absent or cannot be
    // used is passed over without ending the loop, so gaps do no harm, and mappingCount grows only
    // for records that are kept.
    for (int number = 1; number <= last && m_Load.mappingCount < kStagedMappings; ++number) {
        char key[8];
        // This stem ends in the digit zero, while the matrix rows use the letter O. The keys
        // "M001" and "MO01" are different entries.
        NumberedKey(key, "M0", number);
        uint8_t bytes[kMappingRecordSize] = {};
        if (!codec->FindBinary(key, bytes, sizeof(bytes))) {
            continue;
        }
        char id[17] = {};
        std::memcpy(id, bytes + 12, 16);
        // The field is sixteen bytes wide, but an id counts for eight at most, which is also what
        // the writer puts there.
        id[8] = '\0';
        const int parameter = GetParameterIndex(id);
        if (parameter < 0) {
            continue;
        }
        bool global = false;
        for (int g = 0; g < globals && !global; ++g) {
            int16_t controller = 0;
            int16_t mapped = -1;
            int16_t channel = 0;
            // A parameter that one of the engine's global mappings already controls does not get
            // the preset's own mapping as well: the global one has priority, and the search ends
            // at the first match.
            global = services->GetGlobalMidiMapping(g, &controller, &mapped, &channel) && mapped == parameter;
        }
        if (global) {
            continue;
        }
        SStagedMapping& staged = m_Load.mappings[m_Load.mappingCount++];
        staged.controller = ReadInt16(bytes);
        staged.channel = ReadInt16(bytes + 2);
        staged.parameter = static_cast<int16_t>(parameter);
        staged.spare = 0;
        // A file carries only the first eight bytes of a transformation; ApplyStagedMappings sets
        // the rest to zero.
        std::memcpy(staged.transformation, bytes + 4, 8);
    }
}

void CComplexMidiSynthPreset::ReadTexts(KWChunkDataParser* codec, bool leaveTextsEmpty) {
    SStagedTexts& t = m_StagedTexts;
    // Emptied first, because the staged texts outlive a load: a key this preset lacks would
    // otherwise show the text of the one before.
    t.name[0] = t.category1[0] = t.category2[0] = t.attributes[0] = '\0';
    t.author[0] = t.copyright[0] = t.description[0] = t.bank[0] = '\0';
    // Name and bank are read in either case; the flag concerns only the six texts inside this
    // block.
    if (!leaveTextsEmpty) {
        codec->FindChar("PAUT", t.author, 63);
        codec->FindChar("PCOP", t.copyright, 63);
        codec->FindChar("PDES", t.description, 4095);
        codec->FindChar("PCT1", t.category1, 2047);
        codec->FindChar("PCT2", t.category2, 2047);
        codec->FindChar("PATT", t.attributes, 2047);
    }
    codec->FindChar("PNAM", t.name, 63);
    codec->FindChar("PBNK", t.bank, 63);
}

void CComplexMidiSynthPreset::StageFactoryBank() {
    SStagedTexts& t = m_StagedTexts;
    // Presets marked "Factory" in their attributes get a bank name only if they brought none, so
    // this must run after ReadTexts.
    if (std::strstr(t.attributes, "Factory") != nullptr && t.bank[0] == '\0') {
        CStringHelpers::CopyBounded(t.bank, "Factory Presets", 63);
    }
}

void CComplexMidiSynthPreset::ReadSkinAndScale(KWChunkDataParser* codec) {
    static const char kLegacySkin[] = "Quorvaline Skin";
    static const char kDefaultSkin[] = "Quorvaline Blue";
    SStagedTexts& t = m_StagedTexts;
    // The default goes in first and stands when the preset names no skin.
    CStringHelpers::CopyBounded(t.skin, kDefaultSkin, 63);
    char skin[64] = {};
    if (codec->FindChar("SKIN", skin, 63)) {
        // Replaces the first occurrence of the old name wherever it stands, keeping the text
        // before and after it. Both names are fifteen characters long, so the result is as long as
        // the original and nothing is cut.
        if (const char* legacy = std::strstr(skin, kLegacySkin)) {
            std::string replaced(skin, static_cast<size_t>(legacy - skin));
            replaced += kDefaultSkin;
            replaced += legacy + (sizeof(kLegacySkin) - 1);
            CStringHelpers::CopyBounded(t.skin, replaced.c_str(), 63);
        } else {
            CStringHelpers::CopyBounded(t.skin, skin, 63);
        }
    }
    CStringHelpers::CopyBounded(t.scale, "Chromatic", 63);
    codec->FindChar("PSCL", t.scale, 63);
}

void CComplexMidiSynthPreset::StagePresetScale() {
    // The scale's file is read here, outside the preset lock; the apply sets the index.
    SStagedTexts& t = m_StagedTexts;
    const int index = CPresetEngineServices::Get()->GetScaleIndex(m_pChannel, t.scale);
    char name[64];
    // The loader gets a working copy. The staged name takes the result over only on success, so
    // after a failure it still reads as the preset had it.
    CStringHelpers::CopyBounded(name, t.scale, 63);
    // An index of -1 tells ApplyStagedTexts to keep the scale index in use.
    t.scaleIndex = -1;
    if (CPresetEngineServices::Get()->LoadPresetScale(m_pChannel, index, name)) {
        t.scaleIndex = index;
        CStringHelpers::CopyBounded(t.scale, name, 63);
    }
}

void CComplexMidiSynthPreset::ApplyStagedTexts() {
    const SStagedTexts& t = m_StagedTexts;
    STexts texts;
    texts.name = t.name;
    texts.id = t.presetId;
    texts.author = t.author;
    texts.description = t.description;
    texts.categories = t.category1;
    texts.styles = t.category2;
    texts.attributes = t.attributes;
    texts.bank = t.bank;
    texts.scale = t.scale;
    texts.company = t.copyright;
    SetPresetTexts(texts);
    CStringHelpers::CopyBounded(m_strSkinName, t.skin, 63);
    // The index is kept in two places, the preset and its record, and both must change together.
    if (t.scaleIndex >= 0) {
        m_nPresetScaleIndex = t.scaleIndex;
        m_pRecord->m_nScaleIndex = t.scaleIndex;
    }
    // Only a load from a bank sets this flag, so after any other load the names of the last bank
    // file and bank preset remain.
    if (t.bankNames) {
        CStringHelpers::CopyBounded(m_strBankFileName, t.bankFileName, 63);
        CStringHelpers::CopyBounded(m_strBankPresetName, t.bankPresetName, 63);
    }
    m_nLoadSource = t.source;
    m_nLoadArgument = t.argument;
    m_nLoadedPresetVersion = t.loadedVersion;
    m_nCurrentPresetVersion = kVersion;
}

// Called last, once everything is staged. With pending set, PutStagingInPlace goes ahead even
// while rendering; a load that failed earlier never gets here and stays without effect.
void CComplexMidiSynthPreset::FinishLoad() {
    m_Load.texts = true;
    m_Load.announce = true;
    m_Load.pending = true;
}

int CComplexMidiSynthPreset::LoadPreset(bool texts, ePresetLoadSource source, int argument) {
    KWChunkDataParser* codec = GetPresetCodec();
    BeginLoad();
    SStagedTexts& t = m_StagedTexts;
    t.source = source;
    t.argument = argument;
    t.bankNames = false;

    // A preset without "VERS" is treated as version 58. That puts it below 60, so wave names are
    // not looked for and the rules in UpgradePreset for old versions apply.
    short version = 58;
    codec->FindInt16("VERS", &version);
    // A preset newer than kVersion is refused with 1. Nothing is pending then, and the live sound
    // stays as it was.
    if (version > kVersion) {
        return 1;
    }
    t.loadedVersion = version;

    char bankFile[64] = {};
    char bankPreset[64] = {};
    codec->FindChar("PLBF", bankFile, 63);
    codec->FindChar("PLBP", bankPreset, 63);
    // With both names present this preset is only a pointer into a bank. They sit in local
    // buffers, so the codec can be cleared before the bank load fills it again. That load does not
    // look at these two keys, so a redirection goes one step and cannot loop.
    if (bankFile[0] != '\0' && bankPreset[0] != '\0') {
        codec->Clear();
        return LoadPresetFromBankFile(bankPreset, bankFile, ePresetLoadSourceFile, -1);
    }

    t.presetId[0] = '\0';
    if (!codec->FindChar("PRID", t.presetId, 17) || t.presetId[0] == '\0') {
        NewPresetId(t.presetId);
    }
    // Ascending order matters to the waves: LoadParameter sees a wave's staged type only if the
    // type has the lower index.
    for (int i = 0; i < kCount; ++i) {
        LoadParameter(i, codec, version, nullptr);
    }
    ReadMatrix(codec);
    ReadMappings(codec);
    // With texts set, staged mappings are added to the live ones; otherwise they replace them,
    // provided the preset has a mapping count at all.
    m_Load.resetMappings = !texts && m_Load.mappingCount >= 0;
    ReadTexts(codec, texts);
    StageFactoryBank();
    ReadSkinAndScale(codec);
    // After all reading, since it changes staged cells and texts, and before StagePresetScale,
    // because it may rename the scale that is about to be looked up.
    UpgradePreset(version);
    StagePresetScale();
    // Whatever the preset holds for this cell, 128 is staged. It comes after the upgrade so that
    // nothing overwrites it, though a lock on the parameter still holds at the apply.
    m_Load.cells[498] = 128;
    FinishLoad();
    return 0;
}

int CComplexMidiSynthPreset::LoadPresetFromBankFile(const char* presetName, const char* bankPath,
                                                    ePresetLoadSource source, int argument) {
    // Results: 0 for a staged preset, -1 for a bank that is not installed, -2 for a missing name
    // or a preset the bank lacks, -3 for data that cannot be decoded. On a failure nothing becomes
    // pending.
    if (presetName == nullptr || bankPath == nullptr) {
        return -2;
    }
    // Begins the load a second time when LoadPreset redirects here, which does no harm: nothing
    // but the source, its argument and the version has been staged by then, and this method sets
    // those again.
    BeginLoad();
    CLogger::LogDebugMessage("ss", "loading preset ", presetName);
    CPresetBank* bank = CPresetEngineServices::Get()->GetPresetBank(bankPath);
    if (bank == nullptr) {
        AddLoadMessage((std::string("Preset bank is not installed: ") + bankPath).c_str());
        return -1;
    }
    int32_t length = 0;
    const uint8_t* data = bank->GetPresetBinaryData(presetName, &length);
    if (data == nullptr || length <= 0) {
        AddLoadMessage((std::string("Preset ") + presetName + " is not found in bank: " + bankPath).c_str());
        return -2;
    }
    // The entry is copied into the codec's own (aligned) buffer before it is decoded.
    KWChunkDataParser* codec = GetPresetCodec();
    codec->Clear();
    // Data shorter than a chunk header is turned away before anything is copied.
    if (length < SPlugInChunk::kHeaderSize || !codec->ReserveChunkBuffer(length)) {
        AddLoadMessage((std::string("Preset ") + presetName + " could not be loaded").c_str());
        return -3;
    }
    std::memcpy(codec->GetChunkBuffer(), data, static_cast<size_t>(length));
    if (codec->LoadChunk(codec->GetChunkBuffer(), false, length) != 0) {
        // Clears what a failed decode may have left, so that later reads do not find half a preset
        // in the codec.
        codec->Clear();
        AddLoadMessage((std::string("Preset ") + presetName + " could not be loaded").c_str());
        return -3;
    }
    char fileName[CFileHelpers::kPathBufferSize];
    CFileHelpers::GetFileName(bankPath, fileName, true, sizeof(fileName));
    SStagedTexts& t = m_StagedTexts;
    // Makes the apply record which bank file and which entry the sound came from.
    t.bankNames = true;
    CStringHelpers::CopyBounded(t.bankFileName, fileName, 63);
    CStringHelpers::CopyBounded(t.bankPresetName, presetName, 63);

    t.source = source;
    t.argument = argument;
    short version = 58;
    codec->FindInt16("VERS", &version);
    t.loadedVersion = version;
    t.presetId[0] = '\0';
    if (!codec->FindChar("PRID", t.presetId, 17) || t.presetId[0] == '\0') {
        NewPresetId(t.presetId);
    }
    for (int i = 0; i < kCount; ++i) {
        LoadParameter(i, codec, version, nullptr);
    }
    ReadMatrix(codec);
    ReadMappings(codec);
    // A preset from a bank replaces the mappings whenever it has a count, zero included.
    m_Load.resetMappings = m_Load.mappingCount >= 0;
    ReadTexts(codec, false);
    ReadSkinAndScale(codec);
    UpgradePreset(version);
    StagePresetScale();
    // Runs after the upgrade here, so it looks at the attributes as the category mapping left
    // them; LoadPreset does it before.
    StageFactoryBank();
    FinishLoad();
    CLogger::LogDebugMessage("ss", "loaded preset ", presetName);
    return 0;
}

void CComplexMidiSynthPreset::UpgradePreset(int loadedVersion) {
    int32_t* staged = m_Load.cells;
    // Cell 4 is capped for presets of each version: a maximum polyphony of 64 gives (64 / 4) << 7
    // = 2048, which is position 16.
    const int limit = (CPresetEngineServices::Get()->GetMaxPolyphony() / 4) << 7;
    if (staged[4] > limit) {
        staged[4] = limit;
    }
    if (loadedVersion <= 60) {
        // An unstaged -1 must be left out, since masking would turn it into -128, which no longer
        // reads as unstaged. For the rest the mask rounds down to a whole position: 2050 becomes
        // 2048, and that position 16 then moves to 15, which is 1920.
        if (staged[30] >= 0) {
            staged[30] &= ~127;
            if (staged[30] == 2048) {
                staged[30] = 1920;
            }
        }
        // The range 256 to 383 is position 2. Such presets move to position 1 in cell 12 and
        // position 2 in cell 6. All others of these versions get 0 in cell 6, whatever they held.
        if (staged[12] >= 256 && staged[12] <= 383) {
            staged[12] = 128;
            staged[6] = 256;
        } else {
            staged[6] = 0;
        }
        if (std::strcmp(m_StagedTexts.scale, "EqualTempered") == 0) {
            CStringHelpers::CopyBounded(m_StagedTexts.scale, "Chromatic", 63);
        }
    }
    // Runs for each version and works on the staged category and attributes, so the texts must
    // have been read before.
    CPresetEngineServices::Get()->MapPresetCategory(m_pChannel, m_StagedTexts.category1, m_StagedTexts.attributes,
                                                    loadedVersion, 1023);
}

// ---- Applying ----

void CComplexMidiSynthPreset::ApplyStagedMappings(const SStaging& staging) {
    if (staging.mappingCount < 0) {
        return;
    }
    // The reset comes before the additions. It also runs when the count is 0, which is how a
    // preset without mappings clears the live ones.
    if (staging.resetMappings) {
        ResetControllers();
    }
    for (int i = 0; i < staging.mappingCount && i < kStagedMappings; ++i) {
        const SStagedMapping& staged = staging.mappings[i];
        // Records come from files, so their numbers are checked before use: controllers 1 to 120,
        // channels 0 to 15. A record outside is dropped and the rest still go in.
        if (staged.parameter < 0 || staged.controller < 1 || staged.controller > 120 || staged.channel < 0 ||
            staged.channel > 15) {
            continue;
        }
        // The stored half of the transformation, the rest zero.
        SParameterTransformation transformation;
        static_assert(sizeof(SParameterTransformation) == 16);
        transformation.m_fScale = 0.0f;
        std::memcpy(static_cast<void*>(&transformation), staged.transformation, 8);
        AddControllerParameterMapping(staged.controller, staged.parameter, staged.channel, false, transformation);
    }
}

void CComplexMidiSynthPreset::ApplyStagedMatrix(SStaging& staging) {
    const int count = staging.matrixCount > kRows ? kRows : staging.matrixCount;
    // No staged rows, or no matrix read at all, keeps the live matrix. The check must come before
    // the reset below.
    if (count <= 0) {
        return;
    }
    ResetModulations(false);
    for (int j = 0; j < count && j < kEnvelopeRows; ++j) {
        // This gives the first four rows a valid target even if the preset named none, so the skip
        // below does not drop them.
        staging.matrix[j][0] = kEnvelopeTargets[j];
    }
    int row = 0;
    // Two counters: j walks the staged rows and row the slots filled. A row without a target
    // leaves no hole: if row 5 is skipped, row 6 goes into slot 5.
    for (int j = 0; j < count; ++j) {
        const int32_t* staged = staging.matrix[j];
        if (staged[0] < 0) {
            continue;
        }
        // Rows above 12 come in pairs that share the even row's source, via and curve.
        const int32_t* shared = j <= 12 ? staged : staging.matrix[j & ~1];
        // Row 13 takes source, via and curve from row 12, and rows 14 and 15 both from row 14.
        // Target, type and amount remain each row's own. The sharing uses the staged rows, so it
        // holds even when the even row itself was skipped. The amount goes in between 0 and 16364.
        int32_t amount = staged[3] < 0 ? 0 : (staged[3] > 16364 ? 16364 : staged[3]);
        AddModulation(static_cast<int16_t>(row), static_cast<int16_t>(staged[0]), static_cast<int16_t>(shared[1]),
                      static_cast<int16_t>(staged[2]), static_cast<int16_t>(amount), static_cast<int16_t>(shared[4]),
                      static_cast<int16_t>(shared[5]));
        ++row;
    }
}

int CComplexMidiSynthPreset::CopyTemporaryParameters(bool valuesOnly) { return ApplyStaging(m_Load, valuesOnly); }

int CComplexMidiSynthPreset::ApplyStaging(SStaging& staging, bool valuesOnly) {
    // With nothing pending, an apply during rendering is turned away with 0, before either
    // callback runs.
    if (!staging.pending && m_bRendering) {
        return 0;
    }
    CLogger::LogDebugMessage("s", "copying loaded parameters");
    // Asked before the values go in, because PutStagingInPlace empties the staging and clears this
    // flag with it.
    if (staging.announce) {
        // The pointer is read once into a local, so a callback removed by another thread between
        // the test and the call does not lead to a call through null.
        if (PresetCallback loading = m_pPresetLoadingCallback.load()) loading(m_pClientContext.load());
    }
    PutStagingInPlace(staging, valuesOnly, false);
    // Only now, when the choices hold references of their own: released earlier, a wave that both
    // need could lose its last one in between.
    ReleaseStagedWaves(staging);
    ReserveMappingRecords();
    if (PresetCallback loaded = m_pPresetLoadedCallback.load()) loaded(m_pClientContext.load());
    return 1;
}

int CComplexMidiSynthPreset::PutStagingInPlace(SStaging& staging, bool valuesOnly, bool onRender) {
    if (!staging.pending && m_bRendering) {
        return 0;
    }
    // On the render path the records and list room must be there already. If not, -1 comes back
    // with the staging untouched, so the load can be prepared and tried again.
    if (onRender && !IsReadyToApply(&staging, false, valuesOnly)) {
        return -1;
    }
    staging.pending = false;
    // Does nothing if PrepareStagedApply has already converted the cells.
    PrepareStagedCells(staging);
    for (int i = 0; i < kNumberOfVisibleParameters; ++i) {
        // Locks are looked at again, since a parameter may have been locked after the load was
        // staged.
        if (m_nParameterLocks[i] != 0 || staging.cells[i] == -1) continue;
        WriteCell(i, staging.cells[i], staging.values[i]);
        // A glide toward a value set before the load stops where the load puts the cell, which
        // the value then reads: it would step on from where it started.
        if (CModulateableParameter* parameter = GetModulateableParameter(i)) parameter->ResetaAutomation();
    }
    // With valuesOnly the staged mappings and matrix are not applied, and they are lost when the
    // staging is emptied below.
    if (!valuesOnly) {
        ApplyStagedMappings(staging);
        ApplyStagedMatrix(staging);
        UpdateModulationSources();
    }
    // The texts a whole load read go in with its values, under the same lock.
    if (staging.texts) {
        ApplyStagedTexts();
    }
    // Each choice's reference moves once every cell is written (a wave's type and number
    // together, whichever the load wrote first), from what it held, whoever chose that (a host's
    // choice since the load was staged among them); the load's own references go after it.
    HoldChosenWaves(-1);
    // The staged values are spent (a later apply must not bring them back over newer edits).
    EmptyStaging(staging);
    // No reader is inside a record the apply or the blocks before it retired: the block's
    // readers hold the preset lock.
    ReturnRetiredMappings();
    CountSoundChange();
    return 1;
}

void CComplexMidiSynthPreset::AnnounceStagedLoad() {
    // AnnounceStagedLoad, PutStagedLoadInPlace and FinishStagedApply are the steps of ApplyStaging
    // as separate calls, to be made in that order. After the middle one the announce flag is gone.
    if (!m_Load.announce) return;
    if (PresetCallback loading = m_pPresetLoadingCallback.load()) loading(m_pClientContext.load());
}

void CComplexMidiSynthPreset::FinishStagedApply() {
    // Must follow PutStagedLoadInPlace, for the same reason as in ApplyStaging: the choices take
    // their own references there first.
    ReleaseStagedWaves(m_Load);
    if (PresetCallback loaded = m_pPresetLoadedCallback.load()) loaded(m_pClientContext.load());
}

int CComplexMidiSynthPreset::PutStagedLoadInPlace(bool valuesOnly, bool onRender) {
    return PutStagingInPlace(m_Load, valuesOnly, onRender);
}

void CComplexMidiSynthPreset::ApplyInTurn(CRenderHandOver::ApplyFunction apply, void* context) {
    // A load inside an offline render applies where it stands.
    if (IsLockedByThisThread()) {
        apply(context, false);
        return;
    }
    // A true result means the hand-over has dealt with the apply, so it must not run here again.
    // Otherwise this thread takes the preset lock and applies for itself.
    if (m_HandOver.HandOver(apply, context)) {
        return;
    }
    const CLockScope<CComplexMidiSynthPreset> lock(this);
    apply(context, false);
}

int CComplexMidiSynthPreset::ResetSoundToDefaults(bool onRender) {
    // The check comes before the first change, so a refusal with -1 leaves the sound whole.
    // PrepareDefaults reserves what it asks for.
    if (onRender && !IsReadyToApply(nullptr, true, false)) {
        return -1;
    }
    // The waves the sound chose are given back for the defaults' own.
    ResetParameters();
    ResetControllers();
    ResetModulations(true);
    UpdateModulationSources();
    ReturnRetiredMappings();
    CountSoundChange();
    return 1;
}

void CComplexMidiSynthPreset::PrepareStagedCells(SStaging& staging) const {
    // The flag allows the conversion to be done ahead of the apply. Cells staged after it is set
    // would not be converted; EmptyStaging clears it for the next load.
    if (staging.cellsPrepared) return;
    staging.cellsPrepared = true;
    for (int i = 0; i < kNumberOfVisibleParameters; ++i) {
        const int32_t stagedRaw = staging.cells[i];
        if (stagedRaw == -1) {
            continue;
        }
        // Values from files are brought into their ranges here, after the upgrade rules and
        // before any module can read them.
        const int32_t staged = SanitiseStagedCell(i, stagedRaw);
        const SParameterDefinition* p = GetDefinition(i);
        // These cells are plain numbers, so the float value is the number itself, without the
        // scale used for the others.
        if (p != nullptr && (p->isWaveform || p->isShort)) {
            staging.cells[i] = staged;
            staging.values[i] = static_cast<float>(staged);
        } else {
            // Limits the cell again, since SanitiseStagedCell returns some cells unchanged. Cell
            // and value are then stored from the same limited number, so the two agree.
            const int32_t cell = staged < 0 ? 0 : (staged > 16384 ? 16384 : staged);
            staging.cells[i] = cell;
            staging.values[i] = static_cast<float>(cell) * InverseScale(p);
        }
    }
}

void CComplexMidiSynthPreset::PrepareApply(const SStaging* staging, bool defaults) {
    // Reserves in advance what IsReadyToApply will check, so that an apply on the render path
    // finds the mapping records and list room in place.
    ReserveLoadMappingRecords(MappingRecordsNeeded(staging, defaults));
    int16_t needs[m_cstNumberOfParameters];
    CountListNeeds(staging, defaults, false, needs);
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        if (needs[i] == 0) continue;
        if (CModulateableParameter* parameter = GetModulateableParameter(i)) parameter->ReserveRoom(needs[i]);
    }
}

void CComplexMidiSynthPreset::PrepareStagedApply() {
    PrepareStagedCells(m_Load);
    PrepareApply(&m_Load, false);
}

void CComplexMidiSynthPreset::PrepareDefaults() { PrepareApply(nullptr, true); }

int CComplexMidiSynthPreset::MappingRecordsNeeded(const SStaging* staging, bool defaults) const {
    // Each mapping added takes one record at most: the engine's global ones, where the mappings
    // are reset, and the staged ones.
    int needed = 0;
    // With 3 global mappings, a load that resets and brings 10 of its own needs 13 at most.
    // Without a reset only the 10 count. Some staged records may still be dropped in the apply, so
    // this is an upper bound.
    if (defaults || (staging != nullptr && staging->mappingCount >= 0 && staging->resetMappings)) {
        needed += CPresetEngineServices::Get()->GetNumberOfGlobalMidiMappings();
    }
    if (staging != nullptr && staging->mappingCount > 0) {
        needed += staging->mappingCount < kStagedMappings ? staging->mappingCount : kStagedMappings;
    }
    return needed;
}

void CComplexMidiSynthPreset::CountListNeeds(const SStaging* staging, bool defaults, bool liveRows,
                                             int16_t* needs) const {
    std::memset(needs, 0, sizeof(int16_t) * m_cstNumberOfParameters);
    auto count = [needs](int target) {
        // Targets of 0 and below are not counted, which leaves out the rows marked -1. The
        // caller's array must have an entry for each parameter.
        if (target > 0 && target < m_cstNumberOfParameters) ++needs[target];
    };
    if (defaults) {
        CountDefaultRoutings(needs);
        return;
    }
    if (staging != nullptr && staging->matrixCount > 0) {
        const int rows = staging->matrixCount > kRows ? kRows : staging->matrixCount;
        // Uses the same forced targets as ApplyStagedMatrix. Counting the preset's own targets for
        // the first four rows would give room to the wrong lists.
        for (int j = 0; j < rows; ++j) count(j < kEnvelopeRows ? kEnvelopeTargets[j] : staging->matrix[j][0]);
        return;
    }
    // The matrix as it stands, which the lists mirror again after the apply.
    if (liveRows) {
        for (const SModulationMatrixRow& row : m_pRecord->m_ModulationMatrix) count(row.m_nTarget);
    }
}

bool CComplexMidiSynthPreset::IsReadyToApply(const SStaging* staging, bool defaults, bool valuesOnly) const {
    // Values alone add no mapping and no matrix row, so nothing has to be in reserve.
    if (valuesOnly) return true;
    if (m_nFreeMappings.load(std::memory_order_acquire) < MappingRecordsNeeded(staging, defaults)) return false;
    int16_t needs[m_cstNumberOfParameters];
    CountListNeeds(staging, defaults, true, needs);
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        if (needs[i] == 0) continue;
        const CModulateableParameter* parameter = GetModulateableParameter(i);
        if (parameter != nullptr && !parameter->HasRoomFor(needs[i])) return false;
    }
    return true;
}

int CComplexMidiSynthPreset::WaveKindOf(int parameter) const {
    const SParameterDefinition* p = GetDefinition(parameter);
    const int typeIndex = p != nullptr && p->waveTypeParameter[0] != '\0' ? p->waveTypeParameterIndex : -1;
    const int32_t* typeCell = GetDefinition(typeIndex) != nullptr ? GetParameterAddress(typeIndex) : nullptr;
    // Read from the live cell, unlike LoadParameter, which prefers the staged type. A wave without
    // a type parameter is of kind 6.
    return typeCell != nullptr ? (*typeCell >> 7) : 6;
}

CComplexMidiSynthPreset::SRelease CComplexMidiSynthPreset::LiveWaveResource(int parameter) const {
    const SParameterDefinition* p = GetDefinition(parameter);
    const int32_t* cell = GetParameterAddress(parameter);
    if (p == nullptr || !p->isWaveform || cell == nullptr) return SRelease{-1, 0, parameter};
    const int kind = WaveKindOf(parameter);
    // Only kinds 6 and 8 are backed by a resource. For others the kind is -1, though the cell's
    // number is still handed back.
    return SRelease{kind == 6 || kind == 8 ? kind : -1, *cell, parameter};
}

void CComplexMidiSynthPreset::InitializeWaveChoices() {
    // Starts the table afresh with nothing held, without giving anything back. References still
    // recorded in it must be returned through ReleaseWaveResources first, or they are lost.
    m_nNumberOfWaveChoices = 0;
    for (int i = 0; i < m_cstNumberOfParameters && m_nNumberOfWaveChoices < kMaxWaveChoices; ++i) {
        const SParameterDefinition* p = GetDefinition(i);
        if (p == nullptr || !p->isWaveform || GetParameterAddress(i) == nullptr) continue;
        const int type = p->waveTypeParameter[0] != '\0' ? p->waveTypeParameterIndex : -1;
        m_WaveChoices[m_nNumberOfWaveChoices++] = SWaveChoice{i, type, -1, 0, -1};
    }
}

void CComplexMidiSynthPreset::HoldChosenWave(SWaveChoice& choice) {
    const SRelease live = LiveWaveResource(choice.parameter);
    // Nothing to do if kind and number are the same. With no resource on either side the number
    // does not matter, so a new number in such a cell moves nothing.
    if (live.kind == choice.kind && (live.kind < 0 || live.index == choice.number)) return;
    choice.resource =
        CPresetEngineServices::Get()->MoveWaveResource(m_pChannel, choice.kind, choice.resource, live.kind, live.index);
    choice.kind = live.kind;
    choice.number = live.index;
}

void CComplexMidiSynthPreset::HoldChosenWaves(int index) {
    for (int i = 0; i < m_nNumberOfWaveChoices; ++i) {
        SWaveChoice& choice = m_WaveChoices[i];
        // A wave choice depends on two parameters, its number and its type, so a change to either
        // one moves the reference. A negative index goes through all of them.
        if (index < 0 || choice.parameter == index || choice.type == index) HoldChosenWave(choice);
    }
}

void CComplexMidiSynthPreset::ReleaseStagedWaves(SStaging& staging) {
    CPresetEngineServices* services = CPresetEngineServices::Get();
    for (int i = 0; i < staging.acquiredCount; ++i) {
        if (staging.acquired[i].kind >= 0) {
            services->ReleaseWaveResource(m_pChannel, staging.acquired[i].kind, staging.acquired[i].index);
        }
    }
    // With the count back at zero, a second call releases nothing twice.
    staging.acquiredCount = 0;
}

void CComplexMidiSynthPreset::ReleaseWaveResources() {
    ReleaseStagedWaves(m_Load);
    ReleaseStagedWaves(m_Edit);
    CPresetEngineServices* services = CPresetEngineServices::Get();
    for (int i = 0; i < m_nNumberOfWaveChoices; ++i) {
        SWaveChoice& choice = m_WaveChoices[i];
        if (choice.resource >= 0) services->MoveWaveResource(m_pChannel, choice.kind, choice.resource, -1, 0);
        // Keeps which parameter and type the entry stands for and forgets what it held, so
        // TakeWaveResources can fill the table again.
        choice = SWaveChoice{choice.parameter, choice.type, -1, 0, -1};
    }
}

void CComplexMidiSynthPreset::TakeWaveResources() {
    CPresetEngineServices* services = CPresetEngineServices::Get();
    for (int i = 0; i < m_nNumberOfWaveChoices; ++i) {
        // Loaded here as a load's staged waves are, under that load's own passing reference.
        const SRelease live = LiveWaveResource(m_WaveChoices[i].parameter);
        if (live.kind >= 0) services->LoadWaveResource(m_pChannel, live.kind, live.index);
        // The order is load, hold, release: the choice takes its own reference while the passing
        // one still keeps the resource loaded.
        HoldChosenWave(m_WaveChoices[i]);
        if (live.kind >= 0) services->ReleaseWaveResource(m_pChannel, live.kind, live.index);
    }
}

// ---- Saving ----

void CComplexMidiSynthPreset::SaveParameter(int index, KWChunkDataParser* codec) {
    SaveCellIn(index, nullptr, codec != nullptr ? *codec : *GetPresetCodec());
}

void CComplexMidiSynthPreset::SaveCellIn(int index, const SSavedValues* values, KWChunkDataParser& codec) const {
    const SParameterDefinition* p = GetDefinition(index);
    if (p == nullptr || !IsPersistableIn(index, values)) {
        return;
    }
    const int32_t* cell = CellIn(index, values);
    const int32_t value = cell != nullptr ? *cell : 0;
    if (!p->isWaveform) {
        // Cells are wider than the saved format, so the value is held to the 16-bit range: 40000
        // is saved as 32767 and does not wrap to a negative number.
        codec.AddInt16(p->id, static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value)));
        return;
    }
    const int typeIndex = p->waveTypeParameter[0] != '\0' ? p->waveTypeParameterIndex : -1;
    // The type is taken from the same source as the wave, so a saved copy is not paired with a
    // type edited since.
    const int32_t* typeCell = GetDefinition(typeIndex) != nullptr ? CellIn(typeIndex, values) : nullptr;
    const int kind = typeCell != nullptr ? (*typeCell >> 7) : 6;
    if (kind == 6 || kind == 8) {
        long long checksum = 0;
        char name[256];
        // The wave is saved by checksum and name, not by its number, because LoadParameter finds
        // it again by these and turns them into a number at load time.
        CPresetEngineServices::Get()->GetWaveResourceInfo(m_pChannel, kind, value, &checksum, name, sizeof(name));
        codec.AddInt64(p->id, checksum);
        char nameKey[64];
        std::snprintf(nameKey, sizeof(nameKey), "%sname", p->id);
        codec.AddChar(nameKey, name);
    } else {
        codec.AddInt64(p->id, value);
    }
}

void CComplexMidiSynthPreset::CopySavedValues(SSavedValues& into) const {
    for (int i = 0; i < kCount; ++i) {
        const int32_t* cell = GetParameterAddress(i);
        into.cells[i] = cell != nullptr ? *cell : 0;
    }
    // The count is held to the rows there are, because it bounds the copy here and the loop in
    // WriteSavedValues.
    into.modulations =
        m_nNumberOfModulations < 0 ? 0 : (m_nNumberOfModulations > kRows ? kRows : m_nNumberOfModulations);
    for (int row = 0; row < into.modulations; ++row) into.rows[row] = m_pRecord->m_ModulationMatrix[row];
    // Mappings in slot order, each with the target it names.
    int count = 0;
    for (int channel = 0; channel < SComplexMidiSynthChunk::kMidiChannelSlots; ++channel) {
        for (int controller = 1; controller <= 120; ++controller) {
            const SControllerMapping* record = GetControllerMapping(channel, controller);
            if (record == nullptr) {
                continue;
            }
            for (int m = 0; m < record->m_nCount && m < SControllerMapping::kMaxMappings; ++m) {
                // Mappings whose target has no definition are left out here. WriteSavedValues
                // depends on that, since it reads the target's id without a check.
                if (GetDefinition(record->m_nParameters[m]) == nullptr || count >= kMaxSavedMappings) {
                    continue;
                }
                SSavedValues::SMapping& mapping = into.mappings[count++];
                mapping.controller = static_cast<int16_t>(controller);
                mapping.channel = static_cast<int16_t>(channel);
                mapping.parameter = record->m_nParameters[m];
                std::memcpy(mapping.transformation, static_cast<const void*>(&record->m_Transformations[m]),
                            sizeof mapping.transformation);
            }
        }
    }
    into.mappingCount = count;
    CStringHelpers::CopyBounded(into.name, GetName(), sizeof into.name - 1);
    CStringHelpers::CopyBounded(into.presetId, m_strPresetId, sizeof into.presetId - 1);
    CStringHelpers::CopyBounded(into.author, m_strAuthor, sizeof into.author - 1);
    CStringHelpers::CopyBounded(into.copyright, m_strCopyright, sizeof into.copyright - 1);
    CStringHelpers::CopyBounded(into.description, m_strDescription, sizeof into.description - 1);
    CStringHelpers::CopyBounded(into.category1, m_strCategory1, sizeof into.category1 - 1);
    CStringHelpers::CopyBounded(into.category2, m_strCategory2, sizeof into.category2 - 1);
    CStringHelpers::CopyBounded(into.attributes, m_strAttributes, sizeof into.attributes - 1);
    CStringHelpers::CopyBounded(into.bank, m_strBank, sizeof into.bank - 1);
    CStringHelpers::CopyBounded(into.skin, m_strSkinName, sizeof into.skin - 1);
    CStringHelpers::CopyBounded(into.scale, m_strScaleName, sizeof into.scale - 1);
}

void CComplexMidiSynthPreset::WriteSavedValues(const SSavedValues& values, bool texts, KWChunkDataParser& codec) const {
    // Entries of an earlier load or save would otherwise end up in this preset too.
    codec.Clear();
    for (int i = 0; i < kCount; ++i) {
        SaveCellIn(i, &values, codec);
    }
    codec.AddInt16("NMod", static_cast<int16_t>(values.modulations));
    for (int row = 0; row < values.modulations; ++row) {
        const SModulationMatrixRow& r = values.rows[row];
        // The inverse of the unpacking in ReadMatrix: a via of 256 becomes 2 in the low bits, a
        // source of 384 stays as it is. Each field is masked before it is shifted, so the sign
        // bits of a negative amount cannot spill into the curve.
        const uint64_t packed = (static_cast<uint64_t>(r.m_nVia / 128) & 0x7F) |
                                (static_cast<uint64_t>(r.m_nSource) & 0xFF80) |
                                ((static_cast<uint64_t>(r.m_nType) & 0xFFFF) << 16) |
                                ((static_cast<uint64_t>(r.m_nAmount) & 0xFFFF) << 32) |
                                ((static_cast<uint64_t>(r.m_nCurve) & 0xFFFF) << 48);
        char key[8];
        NumberedKey(key, "MO", row);
        codec.AddInt64(key, static_cast<long long>(packed));
        NumberedKey(key, "MP", row);
        const SParameterDefinition* target = GetDefinition(r.m_nTarget);
        codec.AddChar(key, target != nullptr ? target->id : "");
    }

    // "Mnum" is the number of mappings written, so a reader finds each.
    for (int written = 0; written < values.mappingCount; ++written) {
        const SSavedValues::SMapping& mapping = values.mappings[written];
        const SParameterDefinition* target = GetDefinition(mapping.parameter);
        uint8_t bytes[kMappingRecordSize] = {};
        WriteInt16(bytes, mapping.controller);
        WriteInt16(bytes + 2, mapping.channel);
        std::memcpy(bytes + 4, mapping.transformation, sizeof mapping.transformation);
        // At most eight bytes of the id; the rest of the field stays zero from the initialisation
        // above.
        std::memcpy(bytes + 12, target->id, strnlen(target->id, 8));
        char key[8];
        NumberedKey(key, "M0", written + 1);
        codec.AddBinary(key, bytes, sizeof(bytes));
    }
    // Written even when it is 0: a preset without the key would keep the live mappings on loading
    // instead of clearing them.
    codec.AddInt16("Mnum", static_cast<int16_t>(values.mappingCount));
    if (texts) {
        codec.AddChar("PNAM", values.name);
        codec.AddChar("PAUT", values.author);
        codec.AddChar("PCOP", values.copyright);
        codec.AddChar("PDES", values.description);
        codec.AddChar("PCT1", values.category1);
        codec.AddChar("PCT2", values.category2);
        codec.AddChar("PATT", values.attributes);
        codec.AddChar("PBNK", values.bank);
    }
    codec.AddChar("SKIN", values.skin);
    codec.AddInt16("VERS", kVersion);
    codec.AddChar("PRID", values.presetId);
    codec.AddChar("PSCL", values.scale);
    // Taken from the same copy as the values above, so hash and cells agree even if the live sound
    // is edited meanwhile.
    codec.AddInt64("HASH", HashIn(&values));
}

int CComplexMidiSynthPreset::SavePreset(bool texts, ePresetSaveDestination /*destination*/) {
    const std::unique_ptr<SSavedValues> values = std::make_unique<SSavedValues>();
    // The result stays in the preset's codec, where the next load or save through that codec
    // replaces it.
    CopySavedValues(*values);
    WriteSavedValues(*values, texts, *GetPresetCodec());
    return 0;
}

void CComplexMidiSynthPreset::SetPresetTexts(const STexts& texts) {
    SetName(texts.name);
    CStringHelpers::CopyBounded(m_strPresetId, texts.id, 16);
    CStringHelpers::CopyBounded(m_strAuthor, texts.author, 63);
    CStringHelpers::CopyBounded(m_strDescription, texts.description, 4095);
    CStringHelpers::CopyBounded(m_strCategory1, texts.categories, 2047);
    CStringHelpers::CopyBounded(m_strCategory2, texts.styles, 2047);
    CStringHelpers::CopyBounded(m_strAttributes, texts.attributes, 2047);
    CStringHelpers::CopyBounded(m_strBank, texts.bank, 63);
    CStringHelpers::CopyBounded(m_strScaleName, texts.scale, 63);
    CStringHelpers::CopyBounded(m_strCopyright, texts.company, 63);
}

int CComplexMidiSynthPreset::BuildPresetChunk(bool texts, ePresetSaveDestination /*destination*/, SPlugInChunk** chunk,
                                              int32_t* size) {
    const std::unique_ptr<SSavedValues> values = std::make_unique<SSavedValues>();
    CopySavedValues(*values);
    return BuildPresetChunk(*values, texts, *GetPresetCodec(), chunk, size);
}

int CComplexMidiSynthPreset::BuildPresetChunk(const SSavedValues& values, bool texts, KWChunkDataParser& codec,
                                              SPlugInChunk** chunk, int32_t* size) const {
    WriteSavedValues(values, texts, codec);
    const int32_t total = codec.GetChunkSize();
    // The size is known only after all entries are in the codec, so the buffer is reserved here
    // and not earlier.
    if (total < SPlugInChunk::kHeaderSize || !codec.ReserveChunkBuffer(total)) {
        return -1;
    }
    // The chunk lies in the codec's own buffer. The caller must not free it, and must be done with
    // it before the codec is used for another chunk.
    SPlugInChunk* built = codec.GetChunkBuffer();
    // Zeroes the whole header, so fields not set below and the bytes after a short name are zero
    // and not remains of an earlier chunk.
    std::memset(built, 0, SPlugInChunk::kHeaderSize);
    built->m_nVersion = 1;
    built->m_nMakerCode = MakeFourCC("drvo");
    built->m_nProductCode = MakeFourCC("tv1p");
    built->m_nChunkType = MakeFourCC("tv1t");
    built->m_nChunkId = MakeFourCC("elck");
    const size_t nameLength = strnlen(values.name, SPlugInChunk::kMaxNameLength);
    built->m_nNameLength = static_cast<uint8_t>(nameLength);
    std::memcpy(built->m_szName, values.name, nameLength);
    if (codec.GetChunkData(built, codec.GetChunkBufferCapacity()) != 0) {
        return -1;
    }
    *chunk = built;
    *size = total;
    return 0;
}

int CComplexMidiSynthPreset::SavePresetToFile(const char* path, bool texts) {
    const std::unique_ptr<SSavedValues> values = std::make_unique<SSavedValues>();
    CopySavedValues(*values);
    return SavePresetToFile(*values, texts, *GetPresetCodec(), path);
}

int CComplexMidiSynthPreset::SavePresetToFile(const SSavedValues& values, bool texts, KWChunkDataParser& codec,
                                              const char* path) const {
    // Results: -5 for an empty path or a failed write, -1 if the chunk could not be built, 0 on
    // success. The chunk is built completely before the file is touched.
    if (path == nullptr || path[0] == '\0') {
        return -5;
    }
    SPlugInChunk* chunk = nullptr;
    int32_t size = 0;
    if (BuildPresetChunk(values, texts, codec, &chunk, &size) != 0) {
        return -1;
    }
    // A short or failed write must never replace the previous file.
    if (!CFileHelpers::ReplaceFile(path, chunk, static_cast<size_t>(size))) {
        return -5;
    }
    return 0;
}
