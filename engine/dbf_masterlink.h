// TDbfMasterLink: a detail TDbf's link to its master's data source. It compiles MasterFields
// as an expression over the master's table and tells the detail when the master moves or goes
// away, so that the detail can limit its index to the records whose key equals the value the
// expression gives for the master's current record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/db/datasource.h"

class TDbf;
class TDbfParser;

class TDbfMasterLink : public TDataLink {
 public:
  explicit TDbfMasterLink(TDbf& detail);
  ~TDbfMasterLink() override;

  const std::string& FieldNames() const { return FFieldNames; }
  // A different text is compiled again, as on activation.
  void SetFieldNames(const std::string& value);
  // MasterFields compiled over the master's table (the link is then active).
  bool ValidExpression() const { return FValidExpression; }
  TDbfParser& Parser() const { return *FParser; }
  // The master dataset. REQUIRES: ValidExpression().
  TDbf& Master() const;

  // Set by the detail: the master's record changed (or the link became active), and the link
  // stopped following a master.
  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  // Compiles MasterFields over the master's table (EInvalidCast when the master is no TDbf;
  // the expression engine's errors when the text does not compile, the link staying not valid).
  void ActiveChanged() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;
  void CheckBrowseMode() override;

 private:
  TDbf& FDetail;
  std::unique_ptr<TDbfParser> FParser;
  std::string FFieldNames;
  bool FValidExpression = false;
};
