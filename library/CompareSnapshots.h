// The comparison of a snapshot with the previous one, shared by the device's and the bucket's file lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/eFileStatus.h"

// How far the long passes of a sync run have gone (a record read, compared or passed over, a
// file scanned: one step each), and whether the run is still wanted: asked once every kStride
// steps, so that a quit ends a run of any size within a stride's work, and never again once it
// was no longer wanted.
class CSnapshotSteps {
public:
    static constexpr uint64_t kStride = 1024;

    CSnapshotSteps() = default;
    explicit CSnapshotSteps(std::function<bool()> cancelled) : m_Cancelled(std::move(cancelled)) {}

    // One step; false once the run is no longer wanted.
    bool Step() {
        if (m_bStopped) return false;
        if (++m_nSteps % kStride == 0 && m_Cancelled && m_Cancelled()) m_bStopped = true;
        return !m_bStopped;
    }
    // The same for a pass given no steps to count (null): it always goes on.
    static bool Step(CSnapshotSteps* steps) { return steps == nullptr || steps->Step(); }
    bool Stopped() const { return m_bStopped; }
    uint64_t Count() const { return m_nSteps; }

private:
    std::function<bool()> m_Cancelled;
    uint64_t m_nSteps = 0;
    bool m_bStopped = false;
};

// The records of a snapshot, owned, in the order added, and found by path or by relative path
// in one hashed look-up whatever their number: the first record whose path or relative path is
// the text exactly, as a search from the first record finds it. A record's path and relative
// path never change once it is added.
template <typename Record>
class CSnapshotRecords {
public:
    CSnapshotRecords() = default;
    ~CSnapshotRecords() { Clear(); }
    CSnapshotRecords(const CSnapshotRecords&) = delete;
    CSnapshotRecords& operator=(const CSnapshotRecords&) = delete;

    Record* Add(Record* record) {
        m_Records.push_back(record);
        // A name an earlier record has stays that record's.
        m_ByName.emplace(std::string_view(record->GetPath()), record);
        m_ByName.emplace(std::string_view(record->GetRelativePath()), record);
        return record;
    }
    int Size() const { return static_cast<int>(m_Records.size()); }
    Record* At(int index) const {
        return index >= 0 && index < Size() ? m_Records[static_cast<size_t>(index)] : nullptr;
    }
    // Null when no record has that name.
    Record* Find(const char* text) const {
        if (text == nullptr || m_ByName.empty()) return nullptr;
        const std::string_view name(text);
        const size_t bucket = m_ByName.bucket(name);
        for (auto it = m_ByName.begin(bucket); it != m_ByName.end(bucket); ++it) {
            ++m_nExamined;
            if (it->first == name) return it->second;
        }
        return nullptr;
    }
    // How many names the look-ups have compared with their texts: about one a look-up.
    uint64_t Examined() const { return m_nExamined; }
    void Clear() {
        for (Record* record : m_Records) delete record;
        m_Records.clear();
        m_ByName.clear();
    }
    typename std::vector<Record*>::const_iterator begin() const { return m_Records.begin(); }
    typename std::vector<Record*>::const_iterator end() const { return m_Records.end(); }

private:
    std::vector<Record*> m_Records;
    std::unordered_map<std::string_view, Record*> m_ByName;
    mutable uint64_t m_nExamined = 0;
};

// Links every record of previous to the current record of the same path; records whose MD5
// digests differ are both marked changed; a previous record without a current one comes back
// as a deleted record made by addDeleted(previous record); current records that nothing links
// to are new. The previous list gains nothing and loses nothing. Each record of either list is
// a step; false when the run was no longer wanted before the comparison was done (the marks
// are then half made).
template <typename List, typename AddDeleted>
bool CompareSnapshots(List& current, const List& previous, AddDeleted addDeleted, CSnapshotSteps* steps) {
    for (int i = 0; i < previous.GetNumberOfFiles(); ++i) {
        if (!CSnapshotSteps::Step(steps)) return false;
        auto* before = previous.GetFile(i);
        auto* now = current.GetFile(before->GetPath());
        if (now != nullptr) {
            before->SetNextState(now);
            now->SetPreviousState(before);
            if (std::strcmp(now->GetMD5Hash(), before->GetMD5Hash()) != 0) {
                now->SetFileStatus(eFileStatusChanged);
                before->SetFileStatus(eFileStatusChanged);
            }
        } else {
            auto* gone = addDeleted(*before);
            gone->SetFileStatus(eFileStatusDeleted);
            gone->SetPreviousState(before);
        }
    }
    for (int i = 0; i < current.GetNumberOfFiles(); ++i) {
        if (!CSnapshotSteps::Step(steps)) return false;
        auto* record = current.GetFile(i);
        if (record->GetPreviousState() == nullptr) record->SetFileStatus(eFileStatusNew);
    }
    return true;
}
