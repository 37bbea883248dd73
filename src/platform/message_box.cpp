/*
 * Answers message boxes without a display. Each request is recorded, then answered from the queue
 * of scripted answers. Once that queue is empty, the box gets the request's no-display answer,
 * optionally after blocking until a stop signal. Show then asks the host application, when there
 * is one, to drop the events the box answered.
 */
#include "platform/message_box.h"

#include "platform/headless_application.h"
#include "platform/stop_signals.h"
#include "platform/text_converter.h"

namespace vorn::platform {

MessageAnswer AnswerWithoutDisplay(const MessageBoxRequest& request) {
  // An explicit answer wins; otherwise the answer that ends the exchange is picked: Cancel for
  // OK/Cancel, No for Yes/No.
  if (request.answer_without_display) return *request.answer_without_display;
  switch (request.buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kOkCancel:
      return MessageAnswer::kCancel;
    case MessageButtons::kYesNo:
      return MessageAnswer::kNo;
  }
  // Reached only for a buttons value outside the enum.
  return MessageAnswer::kOk;
}

std::string TextOfBox(const MessageBoxRequest& request) {
  return request.text_is_host_text ? request.text : Cp932ToUtf8(request.text);
}

MessageAnswer HeadlessMessageBoxes::Show(const MessageBoxRequest& request) {
  const MessageAnswer answer = Answer(request);
  // What reached the window while the box was up: the box answered it.
  if (application_ != nullptr) application_->DropEventsAnsweredByBox();
  return answer;
}

MessageAnswer HeadlessMessageBoxes::Answer(const MessageBoxRequest& request) {
  shown_.push_back(request);
  // A box is counted as unscripted even when it then waits for a stop.
  if (answers_.empty()) {
    ++unscripted_;
    if (waits_for_user_) {
      // Up until a stop signal dismisses it; without the signals nothing could.
      ModalWait wait;
      // When the wait already reports a stop, neither the waiting callback nor the wait runs, and
      // the box is answered at once.
      if (!wait.stopped()) {
        if (on_waiting_) on_waiting_(request);
        WaitForStop();
      }
    }
    return AnswerWithoutDisplay(request);
  }
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace vorn::platform
