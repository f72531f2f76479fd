// The columns of a data grid: which field each shows, its title, width and visibility. A grid
// without columns of its own shows default columns, one per visible field of the open dataset.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TDBGrid;
class TDBGridColumns;
class TField;

class TColumn {
public:
  explicit TColumn(TDBGridColumns& owner) : FOwner(owner) {}

  // Name of the field shown; the field itself while the grid's dataset is open.
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& name);
  TField* Field() const { return FField; }

  // Title text (display bytes): the field's display label unless set.
  std::string TitleCaption() const;
  void SetTitleCaption(const std::string& caption);

  // Width in pixels: the grid's default for the field unless set.
  int Width() const;
  void SetWidth(int width);

  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

private:
  friend class TDBGridColumns;
  friend class TDBGrid;  // keeps the width the user dragged

  TDBGridColumns& FOwner;
  std::string FFieldName;
  TField* FField = nullptr;
  std::string FTitleCaption;
  bool FTitleCaptionSet = false;
  int FWidth = 0;  // 0: the default width
  bool FVisible = true;
};

enum TDBGridColumnsState { csDefault, csCustomized };

class TDBGridColumns {
public:
  explicit TDBGridColumns(TDBGrid& grid) : FGrid(grid) {}

  // Adding a column makes the grid's columns its own (csCustomized).
  TColumn* Add();
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TColumn* Items(int index) const { return FItems.at(index).get(); }
  TColumn* operator[](int index) const { return Items(index); }
  TDBGridColumnsState State() const { return FState; }

private:
  friend class TDBGrid;
  friend class TColumn;

  // Default columns follow the dataset's visible fields; own columns find their fields.
  void Rebuild();
  void Changed();

  TDBGrid& FGrid;
  std::vector<std::unique_ptr<TColumn>> FItems;
  TDBGridColumnsState FState = csDefault;
};
