// Grid columns: default columns from the dataset's fields, binding to fields by name, and
// telling the grid when what it shows has changed.
#include "platform/ui/dbgrid_columns.h"

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"

// Clears the old field first, so a name the open dataset lacks, or any name while no dataset is
// bound, leaves the column without a field.
void TColumn::SetFieldName(const std::string& name) {
  FFieldName = name;
  FField = nullptr;
  if (TDataSet* dataSet = FOwner.FGrid.BoundDataSet()) FField = dataSet->FindField(name);
  FOwner.Changed();
}

std::string TColumn::TitleCaption() const {
  if (FTitleCaptionSet) return FTitleCaption;
  return FField ? FField->DisplayLabel() : FFieldName;
}

void TColumn::SetTitleCaption(const std::string& caption) {
  FTitleCaption = caption;
  FTitleCaptionSet = true;
  FOwner.Changed();
}

// A stored width of 0 or less falls back to the grid's default for this column, so a width of 0
// given to SetWidth restores the default.
int TColumn::Width() const { return FWidth > 0 ? FWidth : FOwner.FGrid.DefaultColumnWidth(*this); }

void TColumn::SetWidth(int width) {
  FWidth = width;
  FOwner.Changed();
}

void TColumn::SetVisible(bool visible) {
  FVisible = visible;
  FOwner.Changed();
}

TColumn* TDBGridColumns::Add() {
  // The first Add on default columns drops them all, so the customised set holds only columns
  // added by hand.
  if (FState == csDefault) FItems.clear();
  FState = csCustomized;
  FItems.push_back(std::make_unique<TColumn>(*this));
  Changed();
  return FItems.back().get();
}

void TDBGridColumns::Clear() {
  FItems.clear();
  // Back to csDefault, so Rebuild regenerates one column per visible field of the bound dataset.
  FState = csDefault;
  Rebuild();
}

void TDBGridColumns::Rebuild() {
  TDataSet* dataSet = FGrid.BoundDataSet();
  if (FState == csDefault) {
    FItems.clear();
    if (dataSet) {
      for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()[i];
        // Fields not marked visible get no default column.
        if (!field->Visible) continue;
        auto column = std::make_unique<TColumn>(*this);
        column->FFieldName = field->FieldName();
        FItems.push_back(std::move(column));
      }
    }
  }
  // Default and own columns alike are rebound by name, so a reopened or different dataset gives
  // each column its current field, or nullptr when the name is missing.
  for (auto& column : FItems) {
    column->FField = dataSet ? dataSet->FindField(column->FFieldName) : nullptr;
  }
  Changed();
}

void TDBGridColumns::Changed() { FGrid.ColumnsChanged(); }
