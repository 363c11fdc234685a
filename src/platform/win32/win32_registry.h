// The registry through the wide API; key paths and texts arrive as CP932.
#pragma once

#include "platform/system.h"

namespace ssi::win32 {

class Win32Registry : public Registry {
 public:
  int32_t CreateKey(RegistryRoot root, const std::string& key) override;
  bool KeyExists(RegistryRoot root, const std::string& key) override;
  int32_t WriteString(RegistryRoot root, const std::string& key, const std::string& name,
                      const std::string& value) override;
  std::optional<std::string> ReadString(RegistryRoot root, const std::string& key,
                                        const std::string& name) override;
  int32_t DeleteValue(RegistryRoot root, const std::string& key, const std::string& name) override;
  int32_t DeleteKeyTree(RegistryRoot root, const std::string& key) override;
};

}  // namespace ssi::win32
