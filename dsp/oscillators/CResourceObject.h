// The base of every loadable wave resource: a name, a reference count and whether its data is loaded.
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
    // Frees the resource's data; the base does nothing.
    virtual void Unload();

    void AddReference() { m_nReferences.fetch_add(1, std::memory_order_relaxed); }
    // A reference taken without the manager's lock (the render thread does this): refused while
    // the worker's unload pass has claimed the resource, so that no one gains a reference to data
    // between the pass's test of the count and the free.
    bool TryAddReference();
    // A reference for a holder that reads nothing of the data while it holds it (a choice of the
    // resource, a request for its load): taken even while the unload pass frees it, when it
    // outlasts the pass and keeps the resource from the passes after it, its data gone. False
    // then (the data going or gone), so that the holder asks for a load.
    bool AddKeepingReference();
    // The unload pass's claim of a resource nothing references; false when it is referenced.
    // While claimed the count reads negative, so the free goes ahead and TryAddReference refuses.
    bool BeginUnload();
    void EndUnload();
    // One reference less when there is at least one (also one taken while the unload pass holds
    // its claim); otherwise nothing.
    void RemoveReference();
    int32_t GetReferenceCount() const { return m_nReferences.load(std::memory_order_relaxed); }
    bool IsLoaded() const { return m_bLoaded.load(std::memory_order_acquire); }
    const char* GetName() const { return m_szName; }
    // Copies at most 63 characters.
    void SetName(const char* name);

    char m_szName[kMaxNameLength + 1];

protected:
    std::atomic<int32_t> m_nReferences;
    std::atomic<bool> m_bLoaded;
};
