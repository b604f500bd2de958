// One upgrade offer of a catalogue product (kept with the product; no view shows it).
#pragma once

class CProduct;

class CProductUpgrade {
public:
    // Every text is copied; a null text stays null.
    CProductUpgrade(CProduct* product, const char* fromProductCode, const char* upgradePrice, const char* salePrice,
                    const char* upgradeType, const char* couponCode);
    ~CProductUpgrade();
    CProductUpgrade(const CProductUpgrade&) = delete;
    CProductUpgrade& operator=(const CProductUpgrade&) = delete;

    CProduct* GetProduct() const { return m_pProduct; }
    const char* GetFromProductCode() const { return m_strFromProductCode; }
    const char* GetUpgradePrice() const { return m_strUpgradePrice; }
    const char* GetSalePrice() const { return m_strSalePrice; }
    const char* GetUpgradeType() const { return m_strUpgradeType; }
    const char* GetCouponCode() const { return m_strCouponCode; }

private:
    CProduct* m_pProduct;
    char* m_strFromProductCode;
    char* m_strUpgradePrice;
    char* m_strSalePrice;
    char* m_strUpgradeType;
    char* m_strCouponCode;
};
