/*
 * Lends the link a serial port and a timer, and clears the lost-line handler before closing the
 * port.
 */
#include "cli/LinkAttachment.h"

#include "link/Transport.h"

using namespace modFunc;

LinkAttachment::LinkAttachment(std::function<void()> onLineLost) {
  AttachLink(&cm, &totmr);
  ConfigurePort();
  SetLinkLostHandler(std::move(onLineLost));
}

LinkAttachment::~LinkAttachment() {
  SetLinkLostHandler(nullptr);
  Close();
  DetachLink();
}

void LinkAttachment::Close() {
  if (cm.isOpen()) cm.close();
}
