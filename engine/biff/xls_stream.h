#pragma once
// The record stream: the byte channel between the engine and an .xls file. It reads and
// writes the workbook stream of a compound file ("Workbook" for BIFF8, "Book" for BIFF5) or a
// plain BIFF2-4 file, splices CONTINUE records on reading and splits records on writing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/biff/extra_objects.h"
#include "engine/biff/xls_cipher.h"
#include "engine/biff/stream.h"
#include "engine/biff/xls_types.h"
#include "platform/cfb/compound_file.h"

namespace xls {

struct TRecordHeader {
    uint16_t Id = 0;
    uint16_t Length = 0;
};

class TXLSStream {
public:
    TXLSStream() = default;
    // A stream destroyed while open for writing is released without being committed, so a
    // write that failed half-way never replaces a file; call Close to save.
    ~TXLSStream();
    TXLSStream(const TXLSStream&) = delete;
    TXLSStream& operator=(const TXLSStream&) = delete;

    // A caller's stream that a read comes from / a write goes to instead of a file; not owned.
    void SetSourceStream(TStream* stream) { sourceStream_ = stream; }
    void SetTargetStream(TStream* stream) { targetStream_ = stream; }
    // The kept objects of PreserveMacros; not owned.
    void SetExtraObjects(TExtraObjects* objects) { extraObjects_ = objects; }
    bool GetPreserveMacros() const { return preserveMacros_; }
    void SetPreserveMacros(bool on) { preserveMacros_ = on; }

    // Opening and closing. File names are file-system paths.
    TExcelVersion OpenRead(const std::string& fileName);
    TExcelVersion OpenCompoundFile(const std::string& fileName);
    TExcelVersion OpenPlainFile(const std::string& fileName);
    void OpenWrite(const std::string& fileName, TExcelVersion version);
    // Writes a whole file: write() fills the stream, which is then saved as Close saves
    // it. A compound file goes to its new file as it is written, never held whole in
    // memory. When write() or the save fails nothing is saved and the stream is released.
    void Save(const std::string& fileName, TExcelVersion version, const std::function<void()>& write);
    // Reads and writes records directly on a caller's stream, without a container.
    void OpenRecords(TStream& stream, TExcelVersion version);
    // Saves what was written (compound file committed, target stream filled, file replaced
    // through a temporary file) and releases everything.
    void Close();
    // Releases everything without saving (after a failed write).
    void Abandon();
    bool IsOpen() const { return channel_ != nullptr; }
    // With PreserveMacros: creates each kept stream and storage in the new root and copies
    // it there.
    void WriteExtraObjects();

    // The size of the workbook stream or plain file when it was opened.
    int64_t StreamSize() const { return streamSize_; }
    TExcelVersion Version() const { return version_; }

    // Reading; every read returns the bytes read, fewer at the end of the stream.
    size_t Read(void* buffer, size_t count);
    size_t ReadHeader(TRecordHeader& header);
    size_t ReadNoDecrypt(void* buffer, size_t count);
    size_t ReadSkipCipher(void* buffer, size_t count);
    uint16_t PeekRecordId();
    // An option byte, then count characters: UTF-16LE for option 1, else 8-bit Latin-1.
    size_t ReadUnicodeChars(int count, std::u16string& text);
    void BeginContinuedRead();
    void EndContinuedRead();
    int64_t Seek(int64_t offset, int origin);
    int64_t GetPosition() { return Seek(0, soCurrent); }

    // Writing.
    void WriteRaw(const void* buffer, size_t count);
    void WriteHeader(uint16_t id, uint16_t length);
    void WriteWord(uint16_t value);
    void WriteByte(uint8_t value);
    void WriteDWord(uint32_t value);
    void Write(const void* buffer, size_t count);
    void BeginRecord(int limit);
    void EndRecord();
    void WriteRecord(uint16_t id, const void* data, size_t size);
    // A raw BIFF string body (option byte first) with a 16-bit or 8-bit character count.
    void WriteUnicodeStr16(const std::string& raw);
    void WriteUnicodeStr8(const std::string& raw);
    void WriteWideStr16(const std::u16string& text);
    // An 8-byte cell area record: first row, last row, first column, last column.
    void WriteArea(uint16_t row1, uint16_t row2, uint16_t col1, uint16_t col2);

    // Protected workbooks (the RC4 scheme). True when the password opens the FILEPASS
    // record just read; decrypting is then on for the rest of the stream, with the
    // keystream standing at the current position. A failed check leaves it off.
    bool SetReadPassword(const uint8_t* filePass, size_t length, const std::u16string& password);
    static bool VerifyPassword(const uint8_t* filePass, size_t length, const std::u16string& password) {
        return CheckFilePassRC4(filePass, length, password);
    }
    bool Decrypting() const { return cipher_ != nullptr; }
    // Reads count bytes of a record's data: deciphered, but for the bytes the scheme
    // leaves in clear (BOF, INTERFACEHDR, BOUNDSHEET's stream position and the like).
    size_t ReadRecordData(uint16_t id, void* buffer, size_t count);
    // Reads the next record whole as ReadHeader and ReadRecordData do, in place where no
    // cipher or splicing is on and the stream holds it in one piece in memory: its header,
    // where it starts, and its data, valid until the next read. Nil, the stream unmoved,
    // where it cannot.
    const uint8_t* ReadRecordInPlace(TRecordHeader& header, int64_t& start);
    // Whole records read where they lie: the bytes from the position on that the stream
    // holds in one piece in memory where no cipher or splicing is on, how many, and where
    // they start, valid until the next read; nil where none are. SkipInPlace moves past
    // count of them, which end with the record that starts at lastRecord with the data
    // length lastLength.
    const uint8_t* BytesInPlace(size_t& available, int64_t& at);
    void SkipInPlace(size_t count, int64_t lastRecord, uint16_t lastLength);
    // Enciphers the workbook stream written so far under the password: the 54-byte
    // FILEPASS that must follow the first BOF ("Record FILEPASS missing") gets a fresh
    // salt and verifier, and every byte the reader deciphers is enciphered.
    void ApplyWritePassword(const std::u16string& password);

private:
    // Where the bytes go: the workbook stream, the plain file, or a caller's stream.
    TStream* channel_ = nullptr;
    std::unique_ptr<TStream> ownedChannel_;
    std::unique_ptr<CompoundFile> file_;
    CompoundStorage root_;
    std::string plainPath_;  // a plain file written, saved on Close
    bool toTarget_ = false;  // a compound file written for the target stream

    TStream* sourceStream_ = nullptr;
    TStream* targetStream_ = nullptr;
    TExtraObjects* extraObjects_ = nullptr;
    bool preserveMacros_ = false;
    TExcelVersion version_ = xvNone;
    int64_t streamSize_ = 0;

    // Splitting on write.
    int64_t pieceByteCount_ = 0;
    int64_t pieceHeaderPos_ = -1;
    int recordLimit_ = 0;
    // Splicing on read: the data bytes of the current piece, and how many were taken.
    bool continued_ = false;
    int64_t piecePos_ = 0;
    int64_t pieceLength_ = kMaxRecordDataBIFF8;
    int64_t lastDataStart_ = -1;  // where the data of the last header read begins
    int64_t lastLength_ = kMaxRecordDataBIFF8;

    std::unique_ptr<TRC4BlockCipher> cipher_;

    void Release();
    void CheckOpen() const;
    int64_t GetPositionSafe();
    size_t RawRead(void* buffer, size_t count);
    size_t ContinuedRead(uint8_t* buffer, size_t count);
    // Deciphers count bytes just read, which end at the current position.
    void Decrypt(uint8_t* buffer, size_t count);
};

}  // namespace xls
