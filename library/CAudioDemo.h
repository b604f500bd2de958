// One audio demo of a catalogue product: its name, texts and web address.
#pragma once

class CAudioDemo {
public:
    // Every text is copied; a null text stays null.
    CAudioDemo(const char* name, const char* description, const char* authors, const char* styles, const char* url);
    ~CAudioDemo();
    CAudioDemo(const CAudioDemo&) = delete;
    CAudioDemo& operator=(const CAudioDemo&) = delete;

    const char* GetName() const { return m_strName; }
    const char* GetDescription() const { return m_strDescription; }
    const char* GetAuthors() const { return m_strAuthors; }
    const char* GetStyles() const { return m_strStyles; }
    // The demo's web address.
    const char* GetSoundCloudURL() const { return m_strURL; }

private:
    char* m_strName;
    char* m_strDescription;
    char* m_strAuthors;
    char* m_strStyles;
    char* m_strURL;
};
