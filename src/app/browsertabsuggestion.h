#pragma once

#include <QString>

#include <optional>

// The URL of the front tab of the web browser the user was in last, offered when a resource is
// being added. One instance lives for the whole run (Application owns it) and watches which
// browser comes to the front from launch on. This one reads no browser yet: it never suggests.
class BrowserTabSuggestion {
public:
    virtual ~BrowserTabSuggestion() = default;

    // An absolute http or https URL, or nothing.
    virtual std::optional<QString> currentURL() const { return std::nullopt; }
};
