#pragma once

#include <initializer_list>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"
#include "texttable/cell_text.h"
#include "texttable/frame.h"
#include "texttable/table_rows.h"
#include "texttable/table_settings.h"

namespace quorvant {

// A framed text table: filled with a header, settings and rows, then drawn line by line to
// the stream it was created with.
class TextTable {
 public:
  // out and memory must outlive the table. What it holds of its header and rows, and what drawing
  // it takes, comes from memory, all of it before the first line is written, so that a refusal
  // leaves nothing written.
  TextTable(OutputStream& out, std::pmr::memory_resource& memory)
      : out_(out), memory_(&memory), headerMade_(memory_), headerLines_(memory_), rows_(memory_) {}
  // The header lines refer into texts that the table holds.
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // Prepares texts at once, under the settings in force now, as the header lines. Header
  // labels are formatted unless a setting has switched that off.
  void DefineHeader(std::vector<std::string> texts);

  // The settings become the defaults merged with update; lines already prepared stay.
  void ApplySettings(const TableSettings& update);

  // Keeps texts as they are, without a copy: they must outlive the drawing of the table. Rows are
  // prepared when the table is drawn.
  void AddRow(std::span<const std::string_view> texts);
  void AddRow(std::initializer_list<std::string_view> texts) {
    AddRow(std::span(texts.begin(), texts.size()));
  }

  // The frame settings become the defaults merged with update; the glyphs become glyphs, or
  // those of style 2 ("light") when none are given.
  void SetFrame(const FrameSettings& update, std::optional<FrameGlyphs> glyphs = std::nullopt);

  // Lays the table out and writes every line of it, each line in one write.
  void DrawTable() const;

  const TableSettings& settings() const { return settings_; }
  const LineBlocks& headerLines() const { return headerLines_; }
  const TableRows& rows() const { return rows_; }

 private:
  OutputStream& out_;
  std::pmr::memory_resource* memory_;
  TableSettings settings_ = DefaultTableSettings();
  Frame frame_ = {DefaultFrameSettings(), GlyphsForStyle(2)};
  // The header's texts as defined, those its preparation made, and its lines referring to them.
  std::vector<std::string> headerTexts_;
  MadeTexts headerMade_;
  LineBlocks headerLines_;
  TableRows rows_;
};

}  // namespace quorvant
