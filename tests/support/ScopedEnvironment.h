// Sets environment variables for one test and puts the old values back afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velt::test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    void Unset(const std::string& name) {
        Save(name);
        ::unsetenv(name.c_str());
    }

    // Unsets every VELT_* setting, so that the runtime runs on its defaults whatever the
    // tester's shell has set.
    void UseRuntimeDefaults() {
        std::vector<std::string> names;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string setting = *entry;
            if (setting.rfind("VELT_", 0) == 0) names.push_back(setting.substr(0, setting.find('=')));
        }
        for (const std::string& name : names) Unset(name);
    }

    // Loopback traffic must not go through a proxy the tester's shell may have set.
    void BypassProxies() {
        Set("no_proxy", "127.0.0.1,localhost");
        Set("NO_PROXY", "127.0.0.1,localhost");
    }

private:
    void Save(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace velt::test
