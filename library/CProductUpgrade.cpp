// One upgrade offer of a catalogue product (kept with the product; no view shows it).
#include "library/CProductUpgrade.h"

#include "foundation/CStringHelpers.h"

// Keeps one upgrade offer with its own copies of five texts, which the destructor frees, and a
// plain pointer to the product it belongs to.
CProductUpgrade::CProductUpgrade(CProduct* product, const char* fromProductCode, const char* upgradePrice,
                                 const char* salePrice, const char* upgradeType, const char* couponCode)
    : m_pProduct(product),
      m_strFromProductCode(CStringHelpers::CopyString(fromProductCode)),
      m_strUpgradePrice(CStringHelpers::CopyString(upgradePrice)),
      m_strSalePrice(CStringHelpers::CopyString(salePrice)),
      m_strUpgradeType(CStringHelpers::CopyString(upgradeType)),
      m_strCouponCode(CStringHelpers::CopyString(couponCode)) {}

// Only the copied texts are released; m_pProduct is not owned and stays untouched.
CProductUpgrade::~CProductUpgrade() {
    delete[] m_strFromProductCode;
    delete[] m_strUpgradePrice;
    delete[] m_strSalePrice;
    delete[] m_strUpgradeType;
    delete[] m_strCouponCode;
}
