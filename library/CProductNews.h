// One news item of the product catalogue.
#pragma once

#include <cstdint>

class CProductNews {
public:
    // Every text is copied; a null text stays null. Dates are YYYYMMDD numbers.
    CProductNews(int32_t id, int32_t startDate, int32_t endDate, const char* title, const char* link,
                 const char* relatedProductCodes);
    ~CProductNews();
    CProductNews(const CProductNews&) = delete;
    CProductNews& operator=(const CProductNews&) = delete;

    int32_t GetId() const { return m_nId; }
    int32_t GetStartDate() const { return m_nStartDate; }
    int32_t GetEndDate() const { return m_nEndDate; }
    const char* GetTitle() const { return m_strTitle; }
    const char* GetLink() const { return m_strLink; }
    const char* GetRelatedProductCodes() const { return m_strRelatedProductCodes; }

private:
    int32_t m_nId;
    int32_t m_nStartDate;
    int32_t m_nEndDate;
    char* m_strTitle;
    char* m_strLink;
    char* m_strRelatedProductCodes;
};
