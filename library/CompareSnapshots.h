// The comparison of a snapshot with the previous one, shared by the device's and the bucket's file lists.
#pragma once

#include <cstring>
#include <vector>

#include "library/eFileStatus.h"

// Links every record of previous to the current record of the same path; records whose MD5
// digests differ are both marked changed; a previous record without a current one comes back
// as a deleted record made by addDeleted(previous record); current records that nothing links
// to are new. The previous list gains nothing and loses nothing.
template <typename List, typename AddDeleted>
void CompareSnapshots(List& current, const List& previous, AddDeleted addDeleted) {
    for (int i = 0; i < previous.GetNumberOfFiles(); ++i) {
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
        auto* record = current.GetFile(i);
        if (record->GetPreviousState() == nullptr) record->SetFileStatus(eFileStatusNew);
    }
}

// The first record whose path or relative path is the text exactly; null when none.
template <typename Record>
Record* FindSnapshotRecord(const std::vector<Record*>& records, const char* text) {
    if (text == nullptr) return nullptr;
    for (Record* record : records)
        if (std::strcmp(record->GetPath(), text) == 0 || std::strcmp(record->GetRelativePath(), text) == 0)
            return record;
    return nullptr;
}
