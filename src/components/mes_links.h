#pragma once

// What a message window tells the message backlog and the already-read registry about the pages
// it shows. The scene installs the two global objects; without them the window records nothing.

#include <cstdint>
#include <string>

namespace vorn {

class TVornMes;

class TMesBacklog {
 public:
  virtual ~TMesBacklog() = default;
  // The window starts to show a page of a text command.
  virtual void BeginEntry(TVornMes& window, const std::string& page_name, const std::string& var_text,
                          std::int32_t page_index, std::int32_t start, std::int32_t end,
                          std::int32_t command_index) = 0;
  // The window leaves its page.
  virtual void CommitEntry(const std::string& window_name) = 0;
};

class TMesReadMarks {
 public:
  virtual ~TMesReadMarks() = default;
  virtual bool IsRead(const std::string& page_name, std::int32_t command_index, std::int32_t page_index) const = 0;
  virtual void SetPending(const std::string& window_name, const std::string& page_name, std::int32_t page_index,
                          std::int32_t command_index) = 0;
  // The window's page was revealed to its end.
  virtual void CommitPending(const std::string& window_name) = 0;
  // The window leaves its page: a mark it set and has not committed goes, so that the end of a
  // later page shown without read tracking cannot mark the page that was left early.
  virtual void DropPending(const std::string& window_name) = 0;
};

// Each exchange installs the object (null removes it) and returns the one installed before.
TMesBacklog* GetMesBacklog();
TMesBacklog* ExchangeMesBacklog(TMesBacklog* backlog);
TMesReadMarks* GetMesReadMarks();
TMesReadMarks* ExchangeMesReadMarks(TMesReadMarks* marks);

}  // namespace vorn
