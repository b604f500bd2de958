// One audio demo of a catalogue product: its name, texts and web address.
#include "library/CAudioDemo.h"

#include "foundation/CStringHelpers.h"

CAudioDemo::CAudioDemo(const char* name, const char* description, const char* authors, const char* styles,
                       const char* url)
    : m_strName(CStringHelpers::CopyString(name)),
      m_strDescription(CStringHelpers::CopyString(description)),
      m_strAuthors(CStringHelpers::CopyString(authors)),
      m_strStyles(CStringHelpers::CopyString(styles)),
      m_strURL(CStringHelpers::CopyString(url)) {}

CAudioDemo::~CAudioDemo() {
    delete[] m_strName;
    delete[] m_strDescription;
    delete[] m_strAuthors;
    delete[] m_strStyles;
    delete[] m_strURL;
}
