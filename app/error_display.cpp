// Persian sentences for the messages a clerk meets: the engine's, the dataset framework's and
// the window's own. A message is recognised by the pattern of its fixed text, wherever it
// stands (the framework puts the dataset's name before its own).
#include "app/error_display.h"

#include <QRegularExpression>

#include <string_view>

#include "dialogs/sdialogs.h"
#include "engine/dbf_str.h"
#include "platform/db/dbconsts.h"
#include "platform/ui/application.h"

namespace {

struct TExplained {
  std::string_view Pattern;  // the message's format text
  const char* Sentence;      // UTF-8
};

const char kNotANumber[] =
    "در اين خانه فقط عدد نوشته مي شود. عدد را درست كنيد يا با Esc تغيير را لغو كنيد.";
const char kTooWide[] =
    "عدد وارد شده در اين خانه جا نمي شود. عدد را كوتاه كنيد يا با Esc تغيير را لغو كنيد.";

const TExplained kExplained[] = {
    {STRING_INVALID_DBF_FILE,
     "فايل انتخاب شده فايل ليست نيست يا خراب است. ابتدا فايل ليست درست را انتخاب كنيد."},
    {SFieldNotFound,
     "ستوني كه فايل ليست بايد داشته باشد در اين فايل نيست. ابتدا فايل ليست درست را انتخاب كنيد."},
    {SFieldTypeMismatch,
     "ستوني از اين فايل نوع ديگري از ستون فايل ليست دارد. ابتدا فايل ليست درست را انتخاب كنيد."},
    {SInvalidIntegerValue, kNotANumber},
    {SInvalidFloatValue, kNotANumber},
    {STRING_NUMBER_TOO_WIDE, kTooWide},
    {STRING_INTEGER_OUT_OF_RANGE, kTooWide},
    {STRING_RECORD_LOCKED,
     "اين رديف را برنامه ديگري در دست ويرايش دارد. ابتدا ويرايش را در آن برنامه تمام كنيد و "
     "دوباره سعي كنيد."},
    {STRING_LOCK_FAILED,
     "فايل ليست قفل نشد. ابتدا مطمئن شويد كه فايل فقط خواندني نيست و دوباره سعي كنيد."},
    {STRING_FILE_NOT_FOUND, "فايل پيدا نشد. ابتدا نام و پوشه فايل را بررسي كنيد."},
    {STRING_WRITE_ERROR,
     "نوشتن در فايل ليست ممكن نشد. ابتدا جاي خالي ديسك را بررسي كنيد و دوباره سعي كنيد."},
};

const char kAnyOther[] =
    "كار انجام نشد. ابتدا پيام زير را بخوانيد و پس از رفع مشكل دوباره سعي كنيد.";

// The format text as a pattern: each placeholder stands for any text.
QRegularExpression PatternOf(std::string_view format) {
  static const QRegularExpression placeholder(QStringLiteral("%[-0-9.]*[sdxgfu]"));
  const QStringList parts = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()))
                                .split(placeholder);
  QStringList escaped;
  for (const QString& part : parts) escaped << QRegularExpression::escape(part);
  return QRegularExpression(escaped.join(QStringLiteral(".*")),
                            QRegularExpression::DotMatchesEverythingOption);
}

QString SentenceFor(const QString& message) {
  for (const TExplained& explained : kExplained)
    if (PatternOf(explained.Pattern).match(message).hasMatch())
      return QString::fromUtf8(explained.Sentence);
  return QString::fromUtf8(kAnyOther);
}

}  // namespace

QString ErrorDialogText(const QString& message) {
  // The message is set left to right inside the right-to-left dialog (an explicit embedding),
  // so its end stays where it was written and a Persian name in it keeps its place.
  // An embedding ends with its line, so each line of the message gets its own.
  const QChar embed(0x202A), end(0x202C);
  QString leftToRight = message;
  leftToRight.replace('\n', QString(end) + '\n' + embed);
  return SentenceFor(message) + '\n' + embed + leftToRight + end;
}

void InstallErrorDisplay(TApplication& application) {
  application.SetMessageBoxProc([](const QString& text, const QString&) {
    ShowMsgDlg(ErrorDialogText(text), mtError, {mbOK}, 0);
  });
}
