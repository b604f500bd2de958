// One news item of the product catalogue.
#include "library/CProductNews.h"

#include "foundation/CStringHelpers.h"

// Keeps one news item with its own copies of the three texts, made here and freed in the
// destructor, so the item outlives the XML document its texts were read from.
CProductNews::CProductNews(int32_t id, int32_t startDate, int32_t endDate, const char* title, const char* link,
                           const char* relatedProductCodes)
    : m_nId(id),
      m_nStartDate(startDate),
      m_nEndDate(endDate),
      m_strTitle(CStringHelpers::CopyString(title)),
      m_strLink(CStringHelpers::CopyString(link)),
      m_strRelatedProductCodes(CStringHelpers::CopyString(relatedProductCodes)) {}

CProductNews::~CProductNews() {
    delete[] m_strTitle;
    delete[] m_strLink;
    delete[] m_strRelatedProductCodes;
}
