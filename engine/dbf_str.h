// Every message text the table engine raises, byte for byte; nothing else in the engine
// spells a user-visible message. Placeholders follow the run-time library's Format.
#pragma once

// Raised by the paged file as the platform's general exception, not the engine's.
inline constexpr char STRING_FILE_NOT_FOUND[] = "Open: file not found: \"%s\".";

inline constexpr char STRING_INVALID_DBF_FILE[] = "Invalid DBF file.";
inline constexpr char STRING_INVALID_VCL_FIELD_TYPE[] =
    "Cannot create field \"%s\", VCL field type %x not supported by DBF.";
inline constexpr char STRING_RECORD_LOCKED[] = "Record locked.";
// The system could not take a byte-range lock at all (not another holder's conflict, which is
// "Record locked." or a wait); placeholders: the file's name, the operating system's reason.
inline constexpr char STRING_LOCK_FAILED[] = "Cannot lock \"%s\": %s";
// A lock another process held for longer than the engine waits; placeholders: what is locked
// (one of the four below), the file's name, the holder (one of the two below), the wait.
inline constexpr char STRING_LOCK_TIMEOUT[] =
    "Cannot lock %s of \"%s\": %s holds it; gave up after waiting %s s. Try again.";
inline constexpr char STRING_LOCKED_HEADER[] = "the header";
inline constexpr char STRING_LOCKED_RECORD[] = "record %d";
inline constexpr char STRING_LOCKED_TABLE[] = "the header and records";
inline constexpr char STRING_LOCKED_BYTES[] = "bytes %d to %d";
inline constexpr char STRING_LOCK_HOLDER[] = "process %d";
inline constexpr char STRING_LOCK_HOLDER_UNKNOWN[] = "another process";
// A file another process held open for its own use (a pack, an exclusive open) for longer than
// the engine waits; placeholders: the file's name, the holder, the wait.
inline constexpr char STRING_OPEN_TIMEOUT[] =
    "Cannot open file \"%s\". It is held open for its own use by %s; gave up after waiting %s s. Try "
    "again.";
// The system failed a read; placeholders: the file's name, the operating system's reason.
inline constexpr char STRING_READ_ERROR[] = "Cannot read \"%s\": %s";
inline constexpr char STRING_WRITE_ERROR[] = "Error while writing occurred. (Disk full?)";
inline constexpr char STRING_WRITE_INDEX_ERROR[] =
    "Error while writing occurred; indexes probably corrupted. (Disk full?)";
inline constexpr char STRING_KEY_VIOLATION[] =
    "Key violation. (Key already present in file).\r\nIndex: %s\r\nRecord=%d Key='%s'.";
inline constexpr char STRING_NEED_EXCLUSIVE_ACCESS[] =
    "Exclusive access is required for this operation.";
inline constexpr char STRING_INDEX_BASED_ON_UNKNOWN_FIELD[] = "Index based on unknown field \"%s\".";
inline constexpr char STRING_INDEX_BASED_ON_INVALID_FIELD[] =
    "Field \"%s\" is an invalid field type to base index on.";
inline constexpr char STRING_INDEX_EXPRESSION_TOO_LONG[] =
    "Index result for \"%s\" too long, >100 characters (%d).";
inline constexpr char STRING_INVALID_INDEX_TYPE[] = "Invalid index type: can only be string or float.";
inline constexpr char STRING_TOO_MANY_INDEXES[] = "Can not create index: too many indexes in file.";
// A key expression longer than a tag header stores; placeholders: the expression, its length,
// the most a header holds.
inline constexpr char STRING_INDEX_EXPRESSION_TEXT_TOO_LONG[] =
    "Index expression \"%s\" too long, %d characters (at most %d).";
inline constexpr char STRING_INDEX_NOT_EXIST[] = "Index \"%s\" does not exist.";

// ---- Index files ----
// An index file whose bytes cannot be a sound index; placeholders: the file's name, then one of
// the reasons below. Reading stops there; a rebuild makes the file anew.
inline constexpr char STRING_INDEX_DAMAGED[] = "Index file \"%s\" is damaged: %s; rebuild it.";
// A change of an index cut short (a process killed, or a write that failed half-way).
inline constexpr char STRING_INDEX_MARK_NOT_WRITTEN[] =
    "Cannot mark index file \"%s\" as being changed; nothing was written.";
inline constexpr char STRING_INDEX_STOPPED_REBUILT[] =
    "Index file \"%s\" was left half-changed by a write that did not finish; its tags were rebuilt from the table.";
inline constexpr char STRING_INDEX_STOPPED_READ[] =
    "Index file \"%s\" was left half-changed by a write that did not finish; searches read the table until "
    "the next write rebuilds it.";
inline constexpr char STRING_INDEX_BAD_HEADER[] = "bad file header";
// Placeholder: the tag's name.
inline constexpr char STRING_INDEX_BAD_TAG[] = "bad header of tag \"%s\"";
// Placeholder: the page (NDX) or block (MDX) number.
inline constexpr char STRING_INDEX_PAGE_OUTSIDE[] = "page %d lies outside the file";
inline constexpr char STRING_INDEX_PAGE_OVERFULL[] = "page %d holds more keys than fit";
inline constexpr char STRING_INDEX_PAGE_CYCLE[] = "page %d links back to a page above it";
inline constexpr char STRING_INDEX_PAGE_TWICE[] = "page %d is reached twice in one walk";
inline constexpr char STRING_INDEX_PAGE_IS_HEADER[] = "page %d is a tag header, not a page of keys";
inline constexpr char STRING_INDEX_PAGE_BAD_ENTRY[] = "page %d holds an entry that points nowhere";
// Placeholder: the deepest tree read.
inline constexpr char STRING_INDEX_TOO_DEEP[] = "tree deeper than %d pages";
// Refusal to write a table whose production index was made for another language driver and
// is not kept; placeholders: the index file's name, its driver, the table's driver (as
// LanguageDriverText gives them).
inline constexpr char STRING_INDEX_LANGUAGE_MISMATCH[] =
    "Index \"%s\" was made for language driver %s, not the table's %s; rebuild it, keep it with "
    "keys compared as bytes, or drop it before the table is written.";
// A production index to be dropped could not be deleted; placeholders: its name, the operating
// system's reason.
inline constexpr char STRING_INDEX_NOT_DELETED[] = "Cannot delete index \"%s\": %s";

// Refusal to create a table whose descriptors overflow the 16-bit header length;
// placeholders: the number of fields asked for, the most the level can hold.
inline constexpr char STRING_TOO_MANY_FIELDS[] =
    "Cannot create table: %d fields exceed the maximum of %d for this table level.";

// Refusal to create a table whose records overflow the 16-bit record length; placeholders:
// the record length asked for, the most a record can hold.
inline constexpr char STRING_RECORD_TOO_LONG[] =
    "Cannot create table: records of %d bytes exceed the maximum of %d bytes.";

// ---- Field values ----
// Refusal to store a number whose text the field cannot hold (cutting it would store another
// number); placeholders: the field's name, its width in characters.
inline constexpr char STRING_NUMBER_TOO_WIDE[] = "Number does not fit in field \"%s\" of width %d.";
// Refusal to store an integer a binary integer field cannot hold (outside level 25 the bytes of
// -2147483648 would read as no value); placeholders: the number, the field's name, the least
// and the greatest number it holds.
inline constexpr char STRING_INTEGER_OUT_OF_RANGE[] =
    "Number %d cannot be stored in field \"%s\", which holds %d to %d.";

// ---- Records ----
// Refusal to write a table whose header counts more records than the file holds (a copy cut
// short): writing would store a count that erases the only sign of the missing rows unless the
// caller asked for that repair; placeholders: the file name, the records the file holds, the
// records its header counts.
inline constexpr char STRING_TABLE_CUT_SHORT[] =
    "\"%s\" holds %d of the %d records its header counts; it is written only as a repair.";

// ---- Damaged files ----
// Refusal to write a table, or its memo file, whose header cannot be right: a write would go
// where the header says and so over other records or memos; placeholders: the file's name, then
// one of the reasons below. Every record stays readable as the header says.
inline constexpr char STRING_TABLE_DAMAGED[] =
    "\"%s\" is damaged: %s; it can be read but is never written.";
// Placeholders: the length the fields take with the deletion flag, the record length stored.
inline constexpr char STRING_DAMAGE_RECORD_LENGTH[] =
    "its fields and deletion flag take %d bytes, its header says records of %d";
// Placeholder: the field's name.
inline constexpr char STRING_DAMAGE_EMPTY_FIELD[] = "field \"%s\" has length 0";
// Placeholders: the offset where the terminator belongs, the header length stored.
inline constexpr char STRING_DAMAGE_NO_TERMINATOR[] =
    "its field descriptors are not closed by 0x0D at byte %d of its %d header bytes";
// Placeholders: the header length stored, the length its descriptors give.
inline constexpr char STRING_DAMAGE_HEADER_LENGTH[] =
    "its header length is %d, its field descriptors give %d";
// Placeholders: the header length stored, the file's size.
inline constexpr char STRING_DAMAGE_HEADER_PAST_END[] =
    "its header length is %d, the file holds %d bytes";
// Memo file reasons. Placeholder: the block size stored.
inline constexpr char STRING_DAMAGE_MEMO_BLOCK_SIZE[] = "its block size %d cannot hold a memo";
// Placeholders: the next free block stored, the file's size, the block size.
inline constexpr char STRING_DAMAGE_MEMO_NEXT_FREE[] =
    "its next free block %d does not end its %d bytes of blocks of %d bytes";
// Placeholders: the record number, the memo's block, the first and last block a memo can start at.
inline constexpr char STRING_DAMAGE_MEMO_POINTER[] =
    "record %d points at block %d, outside the memos (blocks %d to %d)";

// ---- Pack ----
// A record of the table could not be read while packing; placeholder: its record number.
inline constexpr char STRING_PACK_READ_ERROR[] = "Cannot read record %d; the table was not packed.";
// The packed copy, read back, differs from the table; placeholder: the record number in the
// table of the first live record it does not hold as it was.
inline constexpr char STRING_PACK_VERIFY_ERROR[] =
    "The packed copy does not hold record %d as the table does; the table was not packed.";
// The packed copy could not take the table's (or its memo file's) name; placeholders: the
// name, the operating system's reason.
inline constexpr char STRING_PACK_REPLACE_ERROR[] = "Cannot replace \"%s\" with its packed copy: %s";
// A file the pack writes before it replaces anything (the copy, its companions, the journal)
// could not be made durable; placeholders: the file, the operating system's reason.
inline constexpr char STRING_PACK_WRITE_ERROR[] = "Cannot write \"%s\": %s; the table was not packed.";
// The packed table is in place but could not be opened again; placeholders: the table, the
// open's error.
inline constexpr char STRING_PACK_REOPEN_ERROR[] =
    "\"%s\" was packed, but opening it again failed: %s";

// ---- Memo files ----
// Refusal to store memo text while the table's memo file is missing; placeholder: its name.
inline constexpr char STRING_MEMO_FILE_MISSING[] =
    "Cannot write memo: the memo file \"%s\" is missing.";

// Expression parser messages, byte for byte.
inline constexpr char STRING_PARSER_TOO_MANY_ARGUMENTS[] = "Too many arguments";
inline constexpr char STRING_PARSER_UNKNOWN_VARIABLE[] = "Unknown variable '%s' found.";
inline constexpr char STRING_PARSER_UNEQUAL_BRACKETS[] = "Unequal brackets";
inline constexpr char STRING_PARSER_MISSING_OPERATOR[] = "Missing operator between '%s' and '%s'";
inline constexpr char STRING_PARSER_MISSING_CLOSING_BRACKET[] = "Missing closing bracket";
inline constexpr char STRING_PARSER_MISSING_OPERATOR_BRACKETS[] = "Missing operator between )(";
inline constexpr char STRING_PARSER_MISSING_OPERATOR_AFTER_BRACKET[] =
    "Missing operator between ) and constant/variable";
inline constexpr char STRING_PARSER_MISSING_OPERATOR_BEFORE_BRACKET[] =
    "Missing operator between constant/variable and (";
inline constexpr char STRING_PARSER_OPERATOR_MISSING[] = "Operator/function missing";
inline constexpr char STRING_PARSER_TOO_FEW_OPERANDS[] = "Function or operand has too few arguments";
inline constexpr char STRING_PARSER_TYPE_MISMATCH[] = "Argument type mismatch";
inline constexpr char STRING_PARSER_TOO_MANY_OPERANDS[] =
    "Function or operand has too many arguments";
inline constexpr char STRING_PARSER_NO_FUNCTION[] =
    "No function with this name, remove brackets for variable";
