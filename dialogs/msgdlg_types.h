// The vocabulary of the message dialog: dialog types, buttons, button sets and the modal
// results the buttons close the dialog with.
#pragma once

#include <cstdint>
#include <initializer_list>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
inline constexpr int MsgDlgTypeCount = 5;

// Button indexes; mbClose has a caption entry but never becomes a button.
enum TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
  mbClose
};
inline constexpr int MsgDlgButtonCount = 11;   // buttons a dialog can show (mbYes..mbHelp)
inline constexpr int MsgDlgCaptionCount = 12;  // caption entries (with mbClose)

// Modal results: what a dialog returns for the button that closed it.
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// The result each button closes the dialog with; Help (mrNone) does not close it.
inline constexpr TModalResult ModalResults[MsgDlgButtonCount] = {
    mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

// A set of buttons, 16 bits wide: bit i stands for button i.
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) FBits |= Bit(b);
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (FBits & Bit(b)) != 0; }
  constexpr uint16_t Bits() const { return FBits; }

private:
  static constexpr uint16_t Bit(TMsgDlgBtn b) { return static_cast<uint16_t>(1u << b); }
  uint16_t FBits = 0;
};
