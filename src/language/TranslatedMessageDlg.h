#pragma once
// A modal message box whose button captions and title the caller gives, already translated.
#include <QFlags>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace voxmira {

// The kind of box; it chooses the icon.
enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// The buttons, listed in the fixed order the box creates them.
enum class MsgDlgBtn : unsigned {
    Yes = 1u << 0, No = 1u << 1, OK = 1u << 2, Cancel = 1u << 3, Abort = 1u << 4, Retry = 1u << 5,
    Ignore = 1u << 6, All = 1u << 7, NoToAll = 1u << 8, YesToAll = 1u << 9, Help = 1u << 10, Close = 1u << 11,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)

// What a box answers: the pressed button's result.
struct ModalResult {
    static constexpr int None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7,
                         Close = 8, Help = 9, All = 12, NoToAll = 13, YesToAll = 14;
};

// Shows message with the icon of kind and the buttons of buttons, modally, and returns the
// result of the button pressed (Yes 6, No 7). The created buttons take, in creation order, the
// texts of buttonCaptions: buttons beyond the list keep their standard captions, surplus
// captions are ignored. caption is the title. With OK the default button is OK, else Yes;
// Esc answers Cancel, else No, else OK.
int TranslatedMessageDlg(const QString& message, MsgDlgType kind, MsgDlgButtons buttons,
                         const QStringList& buttonCaptions, const QString& caption, QWidget* parent = nullptr);

// Tests answer the box in advance: the answerer gets the finished box instead of the user and
// returns the button to press (nullptr: the box is closed without a button). An empty function
// restores the modal box.
using MessageDlgAnswerer = std::function<QAbstractButton*(QMessageBox& box)>;
void setMessageDlgAnswerer(MessageDlgAnswerer answerer);

} // namespace voxmira

Q_DECLARE_OPERATORS_FOR_FLAGS(voxmira::MsgDlgButtons)
