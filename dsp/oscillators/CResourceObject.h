// The base of every loadable wave resource: a name, its readers' and other holders' references and whether its data is loaded.
#pragma once

#include <atomic>
#include <cstdint>

class CWaveTableManager;

class CResourceObject {
public:
    static constexpr int kMaxNameLength = 63;

    CResourceObject();
    virtual ~CResourceObject();
    CResourceObject(const CResourceObject&) = delete;
    CResourceObject& operator=(const CResourceObject&) = delete;

    // Builds the resource's data; true when it was built (or already there). The base does
    // nothing and succeeds.
    virtual bool Load(CWaveTableManager* manager);
    // Frees the resource's data when nothing references it, under the claim BeginUnload takes,
    // so that a reader's reference is either refused or keeps the data; the base does nothing.
    virtual void Unload();

    // A holder's reference that reads nothing of the data (a preset's load of the resource, a
    // choice of it, a request for its load), given back with RemoveReference.
    void AddReference() { m_nState.fetch_add(kKeep, std::memory_order_relaxed); }
    // A reader's reference (the render thread's voices, LFOs and sub-oscillators, the editor's
    // displays), taken without the manager's lock and given back with RemoveReaderReference only:
    // refused while the unload pass has claimed the resource, so that no one gains a reference to
    // data between the pass's test of the references and the free. The readers are counted apart
    // from the other holders, so that no holder but the reader itself can give a reader's
    // reference back: the pass frees nothing a reader holds, whatever the others give back.
    bool TryAddReference();
    void RemoveReaderReference();
    // A holder's reference like AddReference's, taken even while the unload pass frees the
    // resource, when it outlasts the pass and keeps the resource from the passes after it, its
    // data gone. False then (the data going or gone), so that the holder asks for a load.
    bool AddKeepingReference();
    // The claim of a resource nothing references, which Unload takes before it frees and gives
    // back after; false when it is referenced (or claimed). While claimed the count reads
    // negative and TryAddReference refuses.
    bool BeginUnload();
    void EndUnload();
    // One holder's reference less when there is at least one (also one taken while the unload
    // pass holds its claim); otherwise nothing. Never a reader's.
    void RemoveReference();
    // The readers' and the other holders' references together (negative while claimed).
    int32_t GetReferenceCount() const;
    // The other holders' references alone (a preset's, the choices', the requests'), which
    // those holders balance among themselves.
    int32_t GetHolderReferenceCount() const {
        return static_cast<int32_t>((m_nState.load(std::memory_order_relaxed) & kKeepMask) >> 32);
    }
    bool IsLoaded() const { return m_bLoaded.load(std::memory_order_acquire); }
    const char* GetName() const { return m_szName; }
    // Copies at most 63 characters.
    void SetName(const char* name);

    char m_szName[kMaxNameLength + 1];

protected:
    // The readers' references in the low 32 bits, the other holders' above them, and the unload
    // claim: one word, so that the claim's test of both and a reader's test of the claim are each
    // one step.
    static constexpr uint64_t kReader = 1;
    static constexpr uint64_t kReaderMask = 0xFFFFFFFFull;
    static constexpr uint64_t kKeep = 1ull << 32;
    static constexpr uint64_t kKeepMask = 0x3FFFFFFFull << 32;
    static constexpr uint64_t kClaim = 1ull << 62;
    std::atomic<uint64_t> m_nState;
    std::atomic<bool> m_bLoaded;

private:
    // One reference less of the kind in mask (one is its unit), when there is one.
    void RemoveOne(uint64_t mask, uint64_t one);
};
