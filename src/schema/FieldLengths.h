#pragma once

// Maximum lengths, in characters, of the text columns of an account set and of the management
// database. The SQL scripts declare exactly these widths, and entry fields use them as their
// maximum length, so that nothing a user types is refused or cut by the database.
//
// The widths are generous but not unlimited: a Firebird row may not exceed 64 KB and every sort
// or GROUP BY carries each text column at its full declared width, so wide columns make the
// statistics slow. A column that receives a copy of another (a customer's name in a delivery
// note) is at least as wide as its source.
namespace FieldLengths {

// Product, customer, employee and document codes; barcodes, order, invoice and postal numbers;
// the document kind.
inline constexpr int Code = 60;
// Names of products, customers, employees and categories; brands, colours, specifications, units
// and every other lookup-list entry; pinyin initials of a name.
inline constexpr int Name = 200;
// Other short texts: sex, bank, bank account and tax numbers, the password hint question.
inline constexpr int ShortText = 200;
inline constexpr int Address = 500;
// Free-text remarks and descriptions.
inline constexpr int Note = 1000;
// Telephone and fax numbers.
inline constexpr int Phone = 200;
inline constexpr int Email = 200;
inline constexpr int Url = 200;
// Operator names: the login name and the operator recorded on rows and documents. As wide as an
// employee's name, since operators are made from employees.
inline constexpr int Operator = 200;
// Creation and change times written as text ("yyyy-mm-dd hh:mm:ss").
inline constexpr int DateTimeText = 30;
// The five spare columns of products, customers, notes, note lines and receipts.
inline constexpr int Spare = 200;
inline constexpr int UserCode = 200;
inline constexpr int UserNote = 255;
// Passwords and the hint answer of operators, and account-set passwords: room for a hash.
inline constexpr int Password = 200;
inline constexpr int ReportName = 500;
// Names of tables, columns, menu items and window controls.
inline constexpr int Identifier = 60;

} // namespace FieldLengths
