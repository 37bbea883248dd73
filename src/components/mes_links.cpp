/*
 * Stores the backlog and read-marks objects the scene installs, both null until installed; each
 * exchange returns the object it replaces.
 */
#include "components/mes_links.h"

#include <utility>

namespace vorn {
namespace {

TMesBacklog* g_backlog = nullptr;
TMesReadMarks* g_read_marks = nullptr;

}  // namespace

TMesBacklog* GetMesBacklog() { return g_backlog; }
TMesBacklog* ExchangeMesBacklog(TMesBacklog* backlog) { return std::exchange(g_backlog, backlog); }
TMesReadMarks* GetMesReadMarks() { return g_read_marks; }
TMesReadMarks* ExchangeMesReadMarks(TMesReadMarks* marks) { return std::exchange(g_read_marks, marks); }

}  // namespace vorn
