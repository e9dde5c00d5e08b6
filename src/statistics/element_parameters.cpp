#include "statistics/element_parameters.h"

#include <algorithm>
#include <cmath>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "collection/learning_parameters.h"
#include "collection/records.h"
#include "foundation/dates.h"
#include "foundation/pickers.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "statistics/statistics_rows.h"

namespace qv {

TElementParsModel::TElementParsModel(TDatabase& db, std::int32_t element) : db_(db), element_(element) {
  TElementFileScope files(db_);
  TItemInfo record{};
  db_.ReadElementData(element, record);
  caption_ = db_.DescribeElement(element);
  title_ = db_.GetTitleText(element);
  lastRepetition_ = record.LastRepetition;
  interval_ = record.Interval;
  if (record.Interval != 0) {
    intervalText_ = std::to_string(record.Interval);
    nextRepetitionText_ = RepetitionDayToText(db_.Header().FirstDay, record.LastRepetition + record.Interval);
  } else {
    intervalText_ = "None";
    nextRepetitionText_ = "Not scheduled";
  }
  priorityText_ = FormatFloat("0.00", GetPriority(element));
  aFactorText_ = FormatFloat("0.000", record.AFactor / 1000.0);
  forgettingIndexText_ = record.ForgettingIndex != 0
                             ? std::to_string(record.ForgettingIndex)
                             : "Default=" + std::to_string(db_.Header().DefaultForgettingIndex);
  ordinalText_ = std::to_string(std::llround(Real48ToDouble(record.Ordinal)));
  comment_ = db_.GetCommentText(element);
  type_ = std::min<std::uint8_t>(record.Type, 2);
}

bool TElementParsModel::PickNextRepetition() {
  const TDateTime today = db_.DayToDate(db_.Today());
  TDateTime date = interval_ > 0 ? db_.DayToDate(lastRepetition_ + interval_) : today + 1;
  if (!GetDate(date)) return false;
  const std::int32_t days = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::lround(date - today)), 1, 3000);
  interval_ = db_.Today() + days - lastRepetition_;
  intervalText_ = std::to_string(interval_);
  nextRepetitionText_ = FormatDateTime("mmm dd, yyyy", today + days);
  intervalModified_ = true;
  return true;
}

bool TElementParsModel::ChangeType(std::uint8_t type, std::string& aFactorText) {
  if (type == type_ || type > 2) return false;
  try {
    double aFactor = 0;
    if (!TextToFloat(Trim(aFactorText), aFactor)) aFactor = type_ == 1 ? 1.3 : 1.05;
    aFactor = ConvertAFactorToType(type_, type, aFactor);
    aFactorText = FormatFloat("0.000", aFactor);
    type_ = type;
    typeChanged_ = true;
    return true;
  } catch (const std::exception& e) {
    ReportException("Error changing element type", &e);
  }
  return false;
}

bool TElementParsModel::Accept(const TElementParameterEdits& edits, const TElementParametersWindow& window) {
  if (AccessMode() == amRead) return false;
  try {
    try {
      if (edits.titleModified && !Trim(WideToUtf8(edits.title)).empty() && window.setTitle)
        window.setTitle(element_, edits.title);
      if (edits.commentModified) {
        std::u16string comment = edits.comment;
        TrimWideChars(comment, " \r\n", true, true);
        db_.SetCommentText(element_, comment);
      }
      if (edits.ordinalModified) SetOrdinalText(db_, element_, edits.ordinal);
      if (edits.forgettingIndexModified) SetForgettingIndexText(db_, element_, edits.forgettingIndex);
      bool aFactorModified = edits.aFactorModified;
      if (typeChanged_) {
        // The type change converts the stored A-Factor itself.
        db_.SetElementType(element_, static_cast<TElementType>(type_), true, true);
        aFactorModified = false;
      }
      if (edits.priorityModified) {
        if (const auto priority = NumberOf(edits.priority)) SetPriority(element_, *priority);
      }
      if (aFactorModified) SetAFactorText(db_, element_, edits.aFactor);
      if (intervalModified_ && window.setNextRepetition)
        window.setNextRepetition(lastRepetition_ + interval_ - db_.Today());
    } catch (const std::exception& e) {
      ReportException("Error processing element information", &e);
    }
    if (window.elementChanged) window.elementChanged(element_);
    return true;
  } catch (const std::exception& e) {
    ReportError(std::string("Error modifying element paramters\r\n") + e.what());
  }
  return false;
}

}  // namespace qv
