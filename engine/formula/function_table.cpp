#include "engine/formula/function_table.h"

#include <algorithm>
#include <iterator>

namespace xls {

namespace {
constexpr uint8_t R = kClassRef;
constexpr uint8_t V = kClassValue;
constexpr uint8_t A = kClassArray;
constexpr uint8_t X = kUnusableArgs;
}  // namespace

// Counts and classes follow the published BIFF function list: a variable-count row
// holds the function's published range of argument counts, 99 standing for "as many
// as the token holds". Rows that formulas
// cannot use carry MinArgs = MaxArgs = 255; rows without a function carry their id
// as name.
const std::array<TExcelFunctions, kExcelFunctionCount> ExcelFunctions = {{
    {1, 99, u"COUNT", {R}},  // 0
    {2, 3, u"IF", {V, R}},  // 1
    {1, 1, u"ISNA", {V}},  // 2
    {1, 1, u"ISERROR", {V}},  // 3
    {1, 99, u"SUM", {R}},  // 4
    {1, 99, u"AVERAGE", {R}},  // 5
    {1, 99, u"MIN", {R}},  // 6
    {1, 99, u"MAX", {R}},  // 7
    {0, 1, u"ROW", {R}},  // 8
    {0, 1, u"COLUMN", {R}},  // 9
    {0, 0, u"NA", {}},  // 10
    {2, 99, u"NPV", {V, R}},  // 11
    {1, 99, u"STDEV", {R}},  // 12
    {1, 2, u"DOLLAR", {V}},  // 13
    {1, 3, u"FIXED", {V}},  // 14
    {1, 1, u"SIN", {V}},  // 15
    {1, 1, u"COS", {V}},  // 16
    {1, 1, u"TAN", {V}},  // 17
    {1, 1, u"ATAN", {V}},  // 18
    {0, 0, u"PI", {}},  // 19
    {1, 1, u"SQRT", {V}},  // 20
    {1, 1, u"EXP", {V}},  // 21
    {1, 1, u"LN", {V}},  // 22
    {1, 1, u"LOG10", {V}},  // 23
    {1, 1, u"ABS", {V}},  // 24
    {1, 1, u"INT", {V}},  // 25
    {1, 1, u"SIGN", {V}},  // 26
    {2, 2, u"ROUND", {V}},  // 27
    {2, 3, u"LOOKUP", {V, R, R}},  // 28
    {2, 4, u"INDEX", {R, V, V, V}},  // 29
    {2, 2, u"REPT", {V}},  // 30
    {3, 3, u"MID", {V}},  // 31
    {1, 1, u"LEN", {V}},  // 32
    {1, 1, u"VALUE", {V}},  // 33
    {0, 0, u"TRUE", {}},  // 34
    {0, 0, u"FALSE", {}},  // 35
    {1, 99, u"AND", {R}},  // 36
    {1, 99, u"OR", {R}},  // 37
    {1, 1, u"NOT", {V}},  // 38
    {2, 2, u"MOD", {V}},  // 39
    {3, 3, u"DCOUNT", {R, R, R}},  // 40
    {3, 3, u"DSUM", {R, R, R}},  // 41
    {3, 3, u"DAVERAGE", {R, R, R}},  // 42
    {3, 3, u"DMIN", {R, R, R}},  // 43
    {3, 3, u"DMAX", {R, R, R}},  // 44
    {3, 3, u"DSTDEV", {R, R, R}},  // 45
    {1, 99, u"VAR", {R}},  // 46
    {3, 3, u"DVAR", {R, R, R}},  // 47
    {2, 2, u"TEXT", {V}},  // 48
    {1, 4, u"LINEST", {R, R, V, V}},  // 49
    {1, 4, u"TREND", {R, R, R, V}},  // 50
    {1, 4, u"LOGEST", {R, R, V, V}},  // 51
    {1, 4, u"GROWTH", {R, R, R, V}},  // 52
    {X, X, u"GOTO", {}},  // 53
    {X, X, u"HALT", {}},  // 54
    {X, X, u"RETURN", {}},  // 55
    {3, 5, u"PV", {V}},  // 56
    {3, 5, u"FV", {V}},  // 57
    {3, 5, u"NPER", {V}},  // 58
    {3, 5, u"PMT", {V}},  // 59
    {3, 6, u"RATE", {V}},  // 60
    {3, 3, u"MIRR", {R, V, V}},  // 61
    {1, 2, u"IRR", {R, V}},  // 62
    {0, 0, u"RAND", {}},  // 63
    {2, 3, u"MATCH", {V, R}},  // 64
    {3, 3, u"DATE", {V}},  // 65
    {3, 3, u"TIME", {V}},  // 66
    {1, 1, u"DAY", {V}},  // 67
    {1, 1, u"MONTH", {V}},  // 68
    {1, 1, u"YEAR", {V}},  // 69
    {1, 2, u"WEEKDAY", {V}},  // 70
    {1, 1, u"HOUR", {V}},  // 71
    {1, 1, u"MINUTE", {V}},  // 72
    {1, 1, u"SECOND", {V}},  // 73
    {0, 0, u"NOW", {}},  // 74
    {1, 1, u"AREAS", {R}},  // 75
    {1, 1, u"ROWS", {R}},  // 76
    {1, 1, u"COLUMNS", {R}},  // 77
    {3, 5, u"OFFSET", {R, V}},  // 78
    {X, X, u"ABSREF", {}},  // 79
    {X, X, u"RELREF", {}},  // 80
    {X, X, u"ARGUMENT", {}},  // 81
    {2, 3, u"SEARCH", {V}},  // 82
    {1, 1, u"TRANSPOSE", {A}},  // 83
    {X, X, u"ERROR", {}},  // 84
    {X, X, u"STEP", {}},  // 85
    {1, 1, u"TYPE", {V}},  // 86
    {X, X, u"ECHO", {}},  // 87
    {X, X, u"SET.NAME", {}},  // 88
    {X, X, u"CALLER", {}},  // 89
    {X, X, u"DEREF", {}},  // 90
    {X, X, u"WINDOWS", {}},  // 91
    {X, X, u"SERIES", {}},  // 92
    {X, X, u"DOCUMENTS", {}},  // 93
    {X, X, u"ACTIVE.CELL", {}},  // 94
    {X, X, u"SELECTION", {}},  // 95
    {X, X, u"RESULT", {}},  // 96
    {2, 2, u"ATAN2", {V}},  // 97
    {1, 1, u"ASIN", {V}},  // 98
    {1, 1, u"ACOS", {V}},  // 99
    {2, 99, u"CHOOSE", {V, R}},  // 100
    {3, 4, u"HLOOKUP", {V, R, R, V}},  // 101
    {3, 4, u"VLOOKUP", {V, R, R, V}},  // 102
    {X, X, u"LINKS", {}},  // 103
    {X, X, u"INPUT", {}},  // 104
    {1, 1, u"ISREF", {R}},  // 105
    {X, X, u"GET.FORMULA", {}},  // 106
    {X, X, u"GET.NAME", {}},  // 107
    {X, X, u"SET.VALUE", {}},  // 108
    {1, 2, u"LOG", {V}},  // 109
    {X, X, u"EXEC", {}},  // 110
    {1, 1, u"CHAR", {V}},  // 111
    {1, 1, u"LOWER", {V}},  // 112
    {1, 1, u"UPPER", {V}},  // 113
    {1, 1, u"PROPER", {V}},  // 114
    {1, 2, u"LEFT", {V}},  // 115
    {1, 2, u"RIGHT", {V}},  // 116
    {2, 2, u"EXACT", {V}},  // 117
    {1, 1, u"TRIM", {V}},  // 118
    {4, 4, u"REPLACE", {V}},  // 119
    {3, 4, u"SUBSTITUTE", {V}},  // 120
    {1, 1, u"CODE", {V}},  // 121
    {X, X, u"NAMES", {}},  // 122
    {X, X, u"DIRECTORY", {}},  // 123
    {2, 3, u"FIND", {V}},  // 124
    {1, 2, u"CELL", {V, R}},  // 125
    {1, 1, u"ISERR", {V}},  // 126
    {1, 1, u"ISTEXT", {V}},  // 127
    {1, 1, u"ISNUMBER", {V}},  // 128
    {1, 1, u"ISBLANK", {V}},  // 129
    {1, 1, u"T", {R}},  // 130
    {1, 1, u"N", {R}},  // 131
    {X, X, u"FOPEN", {}},  // 132
    {X, X, u"FCLOSE", {}},  // 133
    {X, X, u"FSIZE", {}},  // 134
    {X, X, u"FREADLN", {}},  // 135
    {X, X, u"FREAD", {}},  // 136
    {X, X, u"FWRITELN", {}},  // 137
    {X, X, u"FWRITE", {}},  // 138
    {X, X, u"FPOS", {}},  // 139
    {1, 1, u"DATEVALUE", {V}},  // 140
    {1, 1, u"TIMEVALUE", {V}},  // 141
    {3, 3, u"SLN", {V}},  // 142
    {4, 4, u"SYD", {V}},  // 143
    {4, 5, u"DDB", {V}},  // 144
    {X, X, u"GET.DEF", {}},  // 145
    {X, X, u"REFTEXT", {}},  // 146
    {X, X, u"TEXTREF", {}},  // 147
    {1, 2, u"INDIRECT", {V}},  // 148
    {X, X, u"REGISTER", {}},  // 149
    {X, X, u"CALL", {}},  // 150
    {X, X, u"ADD.BAR", {}},  // 151
    {X, X, u"ADD.MENU", {}},  // 152
    {X, X, u"ADD.COMMAND", {}},  // 153
    {X, X, u"ENABLE.COMMAND", {}},  // 154
    {X, X, u"CHECK.COMMAND", {}},  // 155
    {X, X, u"RENAME.COMMAND", {}},  // 156
    {X, X, u"SHOW.BAR", {}},  // 157
    {X, X, u"DELETE.MENU", {}},  // 158
    {X, X, u"DELETE.COMMAND", {}},  // 159
    {X, X, u"GET.CHART.ITEM", {}},  // 160
    {X, X, u"DIALOG.BOX", {}},  // 161
    {1, 1, u"CLEAN", {V}},  // 162
    {1, 1, u"MDETERM", {A}},  // 163
    {1, 1, u"MINVERSE", {A}},  // 164
    {2, 2, u"MMULT", {A, A}},  // 165
    {X, X, u"FILES", {}},  // 166
    {4, 6, u"IPMT", {V}},  // 167
    {4, 6, u"PPMT", {V}},  // 168
    {1, 99, u"COUNTA", {R}},  // 169
    {X, X, u"CANCEL.KEY", {}},  // 170
    {X, X, u"FOR", {}},  // 171
    {X, X, u"WHILE", {}},  // 172
    {X, X, u"BREAK", {}},  // 173
    {X, X, u"NEXT", {}},  // 174
    {X, X, u"INITIATE", {}},  // 175
    {X, X, u"REQUEST", {}},  // 176
    {X, X, u"POKE", {}},  // 177
    {X, X, u"EXECUTE", {}},  // 178
    {X, X, u"TERMINATE", {}},  // 179
    {X, X, u"RESTART", {}},  // 180
    {X, X, u"HELP", {}},  // 181
    {X, X, u"GET.BAR", {}},  // 182
    {1, 99, u"PRODUCT", {R}},  // 183
    {1, 1, u"FACT", {V}},  // 184
    {X, X, u"GET.CELL", {}},  // 185
    {X, X, u"GET.WORKSPACE", {}},  // 186
    {X, X, u"GET.WINDOW", {}},  // 187
    {X, X, u"GET.DOCUMENT", {}},  // 188
    {3, 3, u"DPRODUCT", {R, R, R}},  // 189
    {1, 1, u"ISNONTEXT", {V}},  // 190
    {X, X, u"GET.NOTE", {}},  // 191
    {X, X, u"NOTE", {}},  // 192
    {1, 99, u"STDEVP", {R}},  // 193
    {1, 99, u"VARP", {R}},  // 194
    {3, 3, u"DSTDEVP", {R, R, R}},  // 195
    {3, 3, u"DVARP", {R, R, R}},  // 196
    {1, 2, u"TRUNC", {V}},  // 197
    {1, 1, u"ISLOGICAL", {V}},  // 198
    {3, 3, u"DCOUNTA", {R, R, R}},  // 199
    {X, X, u"DELETE.BAR", {}},  // 200
    {X, X, u"UNREGISTER", {}},  // 201
    {X, X, u"202", {}},  // 202
    {X, X, u"203", {}},  // 203
    {1, 2, u"USDOLLAR", {V, V}},  // 204
    {2, 3, u"FINDB", {V}},  // 205
    {2, 3, u"SEARCHB", {V}},  // 206
    {4, 4, u"REPLACEB", {V}},  // 207
    {1, 2, u"LEFTB", {V}},  // 208
    {1, 2, u"RIGHTB", {V}},  // 209
    {3, 3, u"MIDB", {V}},  // 210
    {1, 1, u"LENB", {V}},  // 211
    {2, 2, u"ROUNDUP", {V}},  // 212
    {2, 2, u"ROUNDDOWN", {V}},  // 213
    {1, 1, u"ASC", {V}},  // 214
    {1, 1, u"DBCS", {V}},  // 215
    {2, 3, u"RANK", {V, R, V}},  // 216
    {X, X, u"217", {}},  // 217
    {X, X, u"218", {}},  // 218
    {2, 5, u"ADDRESS", {V}},  // 219
    {2, 3, u"DAYS360", {V}},  // 220
    {0, 0, u"TODAY", {}},  // 221
    {5, 7, u"VDB", {V}},  // 222
    {X, X, u"ELSE", {}},  // 223
    {X, X, u"ELSE.IF", {}},  // 224
    {X, X, u"END.IF", {}},  // 225
    {X, X, u"FOR.CELL", {}},  // 226
    {1, 99, u"MEDIAN", {R}},  // 227
    {1, 99, u"SUMPRODUCT", {A}},  // 228
    {1, 1, u"SINH", {V}},  // 229
    {1, 1, u"COSH", {V}},  // 230
    {1, 1, u"TANH", {V}},  // 231
    {1, 1, u"ASINH", {V}},  // 232
    {1, 1, u"ACOSH", {V}},  // 233
    {1, 1, u"ATANH", {V}},  // 234
    {3, 3, u"DGET", {R, R, R}},  // 235
    {X, X, u"CREATE.OBJECT", {}},  // 236
    {X, X, u"VOLATILE", {}},  // 237
    {X, X, u"LAST.ERROR", {}},  // 238
    {X, X, u"CUSTOM.UNDO", {}},  // 239
    {X, X, u"CUSTOM.REPEAT", {}},  // 240
    {X, X, u"FORMULA.CONVERT", {}},  // 241
    {X, X, u"GET.LINK.INFO", {}},  // 242
    {X, X, u"TEXT.BOX", {}},  // 243
    {1, 1, u"INFO", {V}},  // 244
    {X, X, u"GROUP", {}},  // 245
    {X, X, u"GET.OBJECT", {}},  // 246
    {4, 5, u"DB", {V}},  // 247
    {X, X, u"PAUSE", {}},  // 248
    {X, X, u"249", {}},  // 249
    {X, X, u"250", {}},  // 250
    {X, X, u"RESUME", {}},  // 251
    {2, 2, u"FREQUENCY", {R, R}},  // 252
    {X, X, u"ADD.TOOLBAR", {}},  // 253
    {X, X, u"DELETE.TOOLBAR", {}},  // 254
    {X, X, u"255", {}},  // 255
    {X, X, u"RESET.TOOLBAR", {}},  // 256
    {X, X, u"EVALUATE", {}},  // 257
    {X, X, u"GET.TOOLBAR", {}},  // 258
    {X, X, u"GET.TOOL", {}},  // 259
    {X, X, u"SPELLING.CHECK", {}},  // 260
    {1, 1, u"ERROR.TYPE", {V}},  // 261
    {X, X, u"APP.TITLE", {}},  // 262
    {X, X, u"WINDOW.TITLE", {}},  // 263
    {X, X, u"SAVE.TOOLBAR", {}},  // 264
    {X, X, u"ENABLE.TOOL", {}},  // 265
    {X, X, u"PRESS.TOOL", {}},  // 266
    {X, X, u"REGISTER.ID", {}},  // 267
    {X, X, u"GET.WORKBOOK", {}},  // 268
    {1, 99, u"AVEDEV", {R}},  // 269
    {3, 5, u"BETADIST", {V}},  // 270
    {1, 1, u"GAMMALN", {V}},  // 271
    {3, 5, u"BETAINV", {V}},  // 272
    {4, 4, u"BINOMDIST", {V}},  // 273
    {2, 2, u"CHIDIST", {V}},  // 274
    {2, 2, u"CHIINV", {V}},  // 275
    {2, 2, u"COMBIN", {V}},  // 276
    {3, 3, u"CONFIDENCE", {V}},  // 277
    {3, 3, u"CRITBINOM", {V}},  // 278
    {1, 1, u"EVEN", {V}},  // 279
    {3, 3, u"EXPONDIST", {V}},  // 280
    {3, 3, u"FDIST", {V}},  // 281
    {3, 3, u"FINV", {V}},  // 282
    {1, 1, u"FISHER", {V}},  // 283
    {1, 1, u"FISHERINV", {V}},  // 284
    {2, 2, u"FLOOR", {V}},  // 285
    {4, 4, u"GAMMADIST", {V}},  // 286
    {3, 3, u"GAMMAINV", {V}},  // 287
    {2, 2, u"CEILING", {V}},  // 288
    {4, 4, u"HYPGEOMDIST", {V}},  // 289
    {3, 3, u"LOGNORMDIST", {V}},  // 290
    {3, 3, u"LOGINV", {V}},  // 291
    {3, 3, u"NEGBINOMDIST", {V}},  // 292
    {4, 4, u"NORMDIST", {V}},  // 293
    {1, 1, u"NORMSDIST", {V}},  // 294
    {3, 3, u"NORMINV", {V}},  // 295
    {1, 1, u"NORMSINV", {V}},  // 296
    {3, 3, u"STANDARDIZE", {V}},  // 297
    {1, 1, u"ODD", {V}},  // 298
    {2, 2, u"PERMUT", {V}},  // 299
    {3, 3, u"POISSON", {V}},  // 300
    {3, 3, u"TDIST", {V}},  // 301
    {4, 4, u"WEIBULL", {V}},  // 302
    {2, 2, u"SUMXMY2", {A, A}},  // 303
    {2, 2, u"SUMX2MY2", {A, A}},  // 304
    {2, 2, u"SUMX2PY2", {A, A}},  // 305
    {2, 2, u"CHITEST", {A, A}},  // 306
    {2, 2, u"CORREL", {A, A}},  // 307
    {2, 2, u"COVAR", {A, A}},  // 308
    {3, 3, u"FORECAST", {V, A, A}},  // 309
    {2, 2, u"FTEST", {A, A}},  // 310
    {2, 2, u"INTERCEPT", {A, A}},  // 311
    {2, 2, u"PEARSON", {A, A}},  // 312
    {2, 2, u"RSQ", {A, A}},  // 313
    {2, 2, u"STEYX", {A, A}},  // 314
    {2, 2, u"SLOPE", {A, A}},  // 315
    {4, 4, u"TTEST", {A, A, V, V}},  // 316
    {3, 4, u"PROB", {A, A, V}},  // 317
    {1, 99, u"DEVSQ", {R}},  // 318
    {1, 99, u"GEOMEAN", {R}},  // 319
    {1, 99, u"HARMEAN", {R}},  // 320
    {1, 99, u"SUMSQ", {R}},  // 321
    {1, 99, u"KURT", {R}},  // 322
    {1, 99, u"SKEW", {R}},  // 323
    {2, 3, u"ZTEST", {R, V}},  // 324
    {2, 2, u"LARGE", {R, V}},  // 325
    {2, 2, u"SMALL", {R, V}},  // 326
    {2, 2, u"QUARTILE", {R, V}},  // 327
    {2, 2, u"PERCENTILE", {R, V}},  // 328
    {2, 3, u"PERCENTRANK", {R, V}},  // 329
    {1, 99, u"MODE", {A}},  // 330
    {2, 2, u"TRIMMEAN", {R, V}},  // 331
    {2, 2, u"TINV", {V}},  // 332
    {X, X, u"333", {}},  // 333
    {X, X, u"MOVIE.COMMAND", {}},  // 334
    {X, X, u"GET.MOVIE", {}},  // 335
    {1, 99, u"CONCATENATE", {V}},  // 336
    {2, 2, u"POWER", {V}},  // 337
    {X, X, u"PIVOT.ADD.DATA", {}},  // 338
    {X, X, u"GET.PIVOT.TABLE", {}},  // 339
    {X, X, u"GET.PIVOT.FIELD", {}},  // 340
    {X, X, u"GET.PIVOT.ITEM", {}},  // 341
    {1, 1, u"RADIANS", {V}},  // 342
    {1, 1, u"DEGREES", {V}},  // 343
    {2, 99, u"SUBTOTAL", {V, R}},  // 344
    {2, 3, u"SUMIF", {R, V, R}},  // 345
    {2, 2, u"COUNTIF", {R, V}},  // 346
    {1, 1, u"COUNTBLANK", {R}},  // 347
    {X, X, u"SCENARIO.GET", {}},  // 348
    {X, X, u"OPTIONS.LISTS.GET", {}},  // 349
    {4, 4, u"ISPMT", {V}},  // 350
    {3, 3, u"DATEDIF", {V}},  // 351
    {1, 1, u"DATESTRING", {V}},  // 352
    {2, 2, u"NUMBERSTRING", {V}},  // 353
    {1, 2, u"ROMAN", {V}},  // 354
    {X, X, u"OPEN.DIALOG", {}},  // 355
    {X, X, u"SAVE.DIALOG", {}},  // 356
    {X, X, u"VIEW.GET", {}},  // 357
    {2, 99, u"GETPIVOTDATA", {V, R}},  // 358
    {1, 2, u"HYPERLINK", {}},  // 359
    {1, 1, u"PHONETIC", {R}},  // 360
    {1, 99, u"AVERAGEA", {R}},  // 361
    {1, 99, u"MAXA", {R}},  // 362
    {1, 99, u"MINA", {R}},  // 363
    {1, 99, u"STDEVPA", {R}},  // 364
    {1, 99, u"VARPA", {R}},  // 365
    {1, 99, u"STDEVA", {R}},  // 366
    {1, 99, u"VARA", {R}},  // 367
    {1, 1, u"BAHTTEXT", {}},  // 368
    {1, 1, u"THAIDAYOFWEEK", {}},  // 369
    {1, 1, u"THAIDIGIT", {}},  // 370
    {1, 1, u"THAIMONTHOFYEAR", {}},  // 371
    {1, 1, u"THAINUMSOUND", {}},  // 372
    {1, 1, u"THAINUMSTRING", {}},  // 373
    {1, 1, u"THAISTRINGLENGTH", {}},  // 374
    {1, 1, u"ISTHAIDIGIT", {}},  // 375
    {1, 1, u"ROUNDBAHTDOWN", {}},  // 376
    {1, 1, u"ROUNDBAHTUP", {}},  // 377
    {1, 1, u"THAIYEAR", {}},  // 378
    {3, 99, u"RTD", {}},  // 379
    {1, 1, u"ISHYPERLINK", {}},  // 380
}};

int FindExcelFunction(std::u16string_view name) {
    for (int id = 0; id < kExcelFunctionCount; ++id)
        if (ExcelFunctions[id].Name == name) return id;
    return -1;
}

uint8_t FunctionArgClass(const TExcelFunctions& f, int k) {
    uint8_t cls = 0;
    for (int i = 0; i <= k && i < 6; ++i)
        if (f.ArgClasses[i] != 0) cls = f.ArgClasses[i];
    return cls;
}

bool FunctionReturnsReference(int id) {
    switch (id) {
        case 1: case 29: case 78: case 100: case 148: return true;  // IF, INDEX, OFFSET, CHOOSE, INDIRECT
        default: return false;
    }
}

bool IsAddInFunction(std::u16string_view name) {
    // Sorted, for the binary search.
    static constexpr std::u16string_view kNames[] = {
        u"ACCRINT", u"ACCRINTM", u"AMORDEGRC", u"AMORLINC", u"BESSELI", u"BESSELJ", u"BESSELK", u"BESSELY",
        u"BIN2DEC", u"BIN2HEX", u"BIN2OCT", u"COMPLEX", u"CONVERT", u"COUPDAYBS", u"COUPDAYS", u"COUPDAYSNC",
        u"COUPNCD", u"COUPNUM", u"COUPPCD", u"CUMIPMT", u"CUMPRINC", u"DEC2BIN", u"DEC2HEX", u"DEC2OCT", u"DELTA",
        u"DISC", u"DOLLARDE", u"DOLLARFR", u"DURATION", u"EDATE", u"EFFECT", u"EOMONTH", u"ERF", u"ERFC",
        u"FACTDOUBLE", u"FVSCHEDULE", u"GCD", u"GESTEP", u"HEX2BIN", u"HEX2DEC", u"HEX2OCT", u"IMABS", u"IMAGINARY",
        u"IMARGUMENT", u"IMCONJUGATE", u"IMCOS", u"IMDIV", u"IMEXP", u"IMLN", u"IMLOG10", u"IMLOG2", u"IMPOWER",
        u"IMPRODUCT", u"IMREAL", u"IMSIN", u"IMSQRT", u"IMSUB", u"IMSUM", u"INTRATE", u"ISEVEN", u"ISODD", u"LCM",
        u"MDURATION", u"MROUND", u"MULTINOMIAL", u"NETWORKDAYS", u"NOMINAL", u"OCT2BIN", u"OCT2DEC", u"OCT2HEX",
        u"ODDFPRICE", u"ODDFYIELD", u"ODDLPRICE", u"ODDLYIELD", u"PRICE", u"PRICEDISC", u"PRICEMAT", u"QUOTIENT",
        u"RANDBETWEEN", u"RECEIVED", u"SERIESSUM", u"SQRTPI", u"TBILLEQ", u"TBILLPRICE", u"TBILLYIELD", u"WEEKNUM",
        u"WORKDAY", u"XIRR", u"XNPV", u"YEARFRAC", u"YIELD", u"YIELDDISC", u"YIELDMAT",
    };
    return std::binary_search(std::begin(kNames), std::end(kNames), name);
}

}  // namespace xls
