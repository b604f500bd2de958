// A folder of the program's own that a clean-up removes files from, and the lock by which a writer keeps a clean-up from the files it is writing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// What stands at a path, as the messages tell it: "a file", "a folder", "a link to a folder",
// "a link that leads nowhere", "a named pipe", "a socket", "a device"; mode as lstat gave it.
std::string KindOf(const std::string& path, mode_t mode);

}  // namespace platform

// A folder the program cleans is its own only while it is a folder at its own name: it is
// opened with O_DIRECTORY | O_NOFOLLOW, so that a link there (to a folder of the user's, say),
// or anything else that is no folder, is taken as the user's and nothing is removed through it.
// The entries are listed from that descriptor and removed relative to it (unlinkat), only as
// regular files of the names and forms the caller writes there, never following a link inside
// and never a folder; whatever else stands in the folder (a user's file copied in) is left.
class COwnFolder {
public:
    // The folder at path, opened (or not: IsOwn) at once.
    explicit COwnFolder(const std::string& path);
    // The folder name directly in parent, opened through parent's descriptor the same way; in a
    // parent that is no folder of the program's own, what the parent is.
    COwnFolder(const COwnFolder& parent, const std::string& name);
    ~COwnFolder();
    COwnFolder(const COwnFolder&) = delete;
    COwnFolder& operator=(const COwnFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    // A folder at its own name, opened.
    bool IsOwn() const { return m_nFolder >= 0; }
    // Nothing at all at the path (a folder the program makes when it needs it).
    bool IsMissing() const { return m_bMissing; }
    // What stands at the path when it is neither missing nor a folder of the program's own (see
    // platform::KindOf), or why it could not be opened; empty otherwise.
    const std::string& Kind() const { return m_strKind; }
    // Whether the path holds a folder of the program's own; where it holds anything else, that
    // is told among the start's messages (platform::TellKeptFolder), and a missing folder is no
    // folder to clean either.
    bool OwnOrTold() const;
    // The sentence the messages tell such a path by: "PATH is KIND, where the program keeps
    // files of its own: it is taken as yours, and nothing in it is removed".
    std::string Refusal() const;

    // Whether a name is one the caller writes in the folder.
    using OwnName = std::function<bool(const std::string& name)>;
    struct SRemoved {
        size_t removed = 0;
        // A writer of the program's (of this process or another) had a file of its own in the
        // folder, or in one within it, open: nothing of that folder was removed, and the next
        // clean-up looks again.
        bool busy = false;
    };
    // The entries directly in the folder, each with its type as lstat tells it (S_IFREG, S_IFDIR,
    // S_IFLNK...), read through the descriptor.
    struct SEntry {
        std::string name;
        mode_t type;
    };
    std::vector<SEntry> Entries() const;

    // Removes the regular files directly in the folder whose names own takes, and with depth
    // those of the folders within it to that many levels (each opened as this one, a link never
    // followed). A writer holds the folder's lock shared for as long as a file it writes stands
    // there under a name of its own (CWriting); the clean-up takes it exclusively without
    // waiting and removes nothing of a folder while any writer holds it, so that no live
    // writer's file is taken, whichever process writes.
    SRemoved RemoveFiles(const OwnName& own, int depth = 0);
    // Makes the folder name in this one, where nothing stands there yet; whether anything stands
    // there now (which COwnFolder(*this, name) then tells for a folder of its own or not).
    bool MakeFolder(const std::string& name);
    // For a folder the program makes afresh for a task of its own and then removes whole (a
    // package's unpacking): the folder name in this one with everything in it, through
    // descriptors, to depth levels of folders. A link in it goes as a name, never followed; a
    // link or anything else at name itself is no folder of the program's and stays, and so does
    // a folder whose lock a writer holds. Whether nothing stands at name now.
    bool RemoveFolder(const std::string& name, int depth);
    // From now on holds the folder's lock shared, as a writer does, until this object goes: for a
    // run that keeps files in the folder between its writes (the cloud sync's received files),
    // which a clean-up in another process then leaves. False where the folder is not open, or
    // another process held the lock exclusively past a writer's short wait (CWriting): the run
    // keeps nothing there this time. A folder whose lock cannot be taken (a file system without
    // locks) is used all the same.
    bool HoldShared();

    // A start's clean-up of one folder: RemoveFiles where the path holds a folder of the
    // program's own; where it holds anything else, nothing is removed and the folder is told
    // among the start's messages (platform::TellKeptFolder). The count removed.
    static size_t CleanUp(const std::string& path, const OwnName& own);

    // Held by a writer from the moment it makes a file under a name of its own in a folder
    // until that name is gone (renamed into place or removed): the folder's lock shared, which
    // keeps a clean-up (RemoveFiles) from the folder meanwhile. The folder is the one the
    // writer writes into, through a link at its name as the writer's path goes; a folder whose
    // lock cannot be taken (a file system without locks) is written into all the same. A
    // clean-up holds the lock a moment; another process that holds it past a short wait (one
    // stopped inside its clean-up) keeps the writer from the folder: it writes nothing there
    // this time (HeldElsewhere), that is told once among the start's messages, and the writers
    // after it in this process look once without waiting until they find the folder free again.
    class CWriting {
    public:
        // What a writer kept from its folder tells after the file's path.
        static constexpr const char* kHeldElsewhere =
            "another process holds its folder locked (as the program's clean-up of the folder does), so it is "
            "not written this time";

        CWriting() = default;
        // The folder of the file at path (its last component removed).
        explicit CWriting(const std::string& path);
        ~CWriting() { Release(); }
        CWriting(CWriting&& other) noexcept;
        CWriting& operator=(CWriting&& other) noexcept;
        CWriting(const CWriting&) = delete;
        CWriting& operator=(const CWriting&) = delete;
        void Release();
        // Another process held the folder's lock past the wait: write nothing in it.
        bool HeldElsewhere() const { return m_bHeldElsewhere; }

    private:
        int m_nFolder = -1;
        bool m_bHeldElsewhere = false;
    };

private:
    // Opens name relative to the descriptor at (AT_FDCWD for a path), or says what stands there.
    void Open(int at, const std::string& name);

    std::string m_strPath;
    std::string m_strKind;
    int m_nFolder = -1;
    bool m_bMissing = false;
    // Held shared since HoldShared.
    bool m_bShared = false;
};
