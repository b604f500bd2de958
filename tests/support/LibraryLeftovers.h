// The user's files in a library whose names look like the names the program writes under while it writes, beside the files the program's own killed writes leave there: what every way into the library keeps and what it removes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A file of the user's below the app group's folder whose name has the look of one the program
// writes under while it writes (a save's, a copy's, a download's), as an older version named
// them or as this one does, with no token of this installation's: the user's, whatever it looks
// like.
struct SLookalike {
    const char* path;
    const char* like;  // what its name looks like
};
extern const std::vector<SLookalike> kLookalikes;

// The lookalikes and the leftovers of the program's own writes, killed before their rename
// (a preset's save, a copy from another file system), planted in the library of the app group
// folder group: the former are to stay byte for byte whatever runs over the library (a start, a
// render, a plug-in's instance, a sync), the latter to go. The leftovers are named under the key
// of group's installation (made there now where none is), so a program whose app group folder is
// group knows them for its own.
class LibraryLeftovers {
public:
    explicit LibraryLeftovers(const std::string& group);
    bool Made() const { return m_made; }
    // Each lookalike's bytes now by its path below group ("(gone)" for one that is not there),
    // and as they were planted.
    std::map<std::string, std::string> Lookalikes() const;
    const std::map<std::string, std::string>& Planted() const { return m_planted; }
    // The program's leftovers that still stand, by their path below group.
    std::vector<std::string> LeftoversStanding() const;
    const std::vector<std::string>& Leftovers() const { return m_leftovers; }

private:
    std::string m_group;
    bool m_made = true;
    std::map<std::string, std::string> m_planted;
    std::vector<std::string> m_leftovers;
};

}  // namespace testsupport
