/*
 * Turns a run's notices into one notification body and hands it to ShowDesktopText, whose build
 * decides where it goes; an empty list shows nothing.
 */
#include "notice/desktop_notice.h"

std::string DesktopNoticeBody(const std::vector<std::string>& notices) {
  // Six notices list four, then "and 2 more"; five or fewer list all.
  const std::size_t listed = notices.size() <= DESKTOP_NOTICE_LINES
                                 ? notices.size()
                                 : DESKTOP_NOTICE_LINES - 1;
  std::string body;
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) body += '\n';
    body += notices[i];
  }
  if (listed < notices.size()) {
    body += "\nand " + std::to_string(notices.size() - listed) + " more";
  }
  return body;
}

void ShowDesktopNotice(const std::vector<std::string>& notices) {
  if (!notices.empty()) ShowDesktopText(DesktopNoticeBody(notices));
}
