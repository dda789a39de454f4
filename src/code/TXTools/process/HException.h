// The exception family of the whole system and the HTHROW macro.
// Every failure that a caller cannot handle locally is thrown by value as one
// of these; the top of a request turns GetMessage into a page or a log line.
// The source position is the compile-time path of the throw, or none.
#pragma once

#include <cstddef>
#include <string>

// Throws Class constructed from the given arguments followed by the source
// position of the throw: HTHROW(HToolsException, 102).
#define HTHROW(Class, ...) throw Class(__VA_ARGS__ __VA_OPT__(, ) __FILE__, __LINE__)

class HException {
public:
    HException() = default;
    HException(const char* sourceFile, int line) : m_sourceFile(sourceFile), m_line(line) {}
    HException(const HException&) = default;
    HException& operator=(const HException&) = default;

    // The name under which the exception reports itself, a constant text.
    virtual const char* GetName() const { return "Exception"; }
    virtual ~HException() = default;
    // Writes the report into buffer: at most size - 1 bytes and a zero.
    // Never throws. Call it before any other system call so that a pending
    // system error is still the one that caused the failure.
    virtual void GetMessage(char* buffer, size_t size) const;

    const char* GetSourceFile() const { return m_sourceFile; }
    int GetLine() const { return m_line; }
    void SetSource(const char* sourceFile, int line)
    {
        m_sourceFile = sourceFile;
        m_line = line;
    }

private:
    const char* m_sourceFile = nullptr;
    int m_line = 0;
};

// Carries a numeric code whose meaning belongs to the layer that throws it.
class HToolsException : public HException {
public:
    HToolsException(int code, const char* sourceFile, int line) : HException(sourceFile, line), m_code(code) {}
    HToolsException(const HToolsException&) = default;
    HToolsException& operator=(const HToolsException&) = default;

    const char* GetName() const override { return "ToolsException"; }
    // Reports the code only; system errors are never consulted.
    void GetMessage(char* buffer, size_t size) const override;
    int GetCode() const { return m_code; }

protected:
    explicit HToolsException(int code) : m_code(code) {}

private:
    int m_code;
};

class HServerException : public HToolsException {
public:
    HServerException(int code, const char* sourceFile, int line) : HToolsException(code, sourceFile, line) {}
    HServerException(const HServerException&) = default;
    const char* GetName() const override { return "ServerException"; }

protected:
    explicit HServerException(int code) : HToolsException(code) {}
};

class HQVException : public HServerException {
public:
    explicit HQVException(int code) : HServerException(code) {}
    HQVException(int code, const char* sourceFile, int line) : HServerException(code, sourceFile, line) {}
    HQVException(const HQVException&) = default;
    const char* GetName() const override { return "QVException"; }
};

// Asks the server to run another page in place of the running one. One
// without a page, or one past the server's limit of switches, is reported
// as an error with its code.
class HSwitchPageException : public HServerException {
public:
    explicit HSwitchPageException(int code) : HServerException(code) {}
    HSwitchPageException(int code, const char* sourceFile, int line) : HServerException(code, sourceFile, line) {}
    HSwitchPageException(const char* page, int code, const char* sourceFile, int line)
        : HServerException(code, sourceFile, line), m_page(page ? page : "")
    {
    }
    HSwitchPageException(const HSwitchPageException&) = default;
    const char* GetName() const override { return "SwitchPageException"; }
    // The page to run; null when none was named.
    const char* GetPage() const { return m_page.empty() ? nullptr : m_page.c_str(); }

private:
    std::string m_page;
};

class HBatchException : public HQVException {
public:
    using HQVException::HQVException;
    HBatchException(const HBatchException&) = default;
    const char* GetName() const override { return "BatchException"; }
};

class HMailException : public HQVException {
public:
    using HQVException::HQVException;
    HMailException(const HMailException&) = default;
    const char* GetName() const override { return "MailException"; }
};

class HWorkFlowException : public HQVException {
public:
    using HQVException::HQVException;
    HWorkFlowException(const HWorkFlowException&) = default;
    const char* GetName() const override { return "WorkFlowException"; }
};

class HSmartException : public HQVException {
public:
    using HQVException::HQVException;
    HSmartException(const HSmartException&) = default;
    const char* GetName() const override { return "SmartException"; }
};

// A file error with its cause (the HFileException::Cause values). A default
// one (cause none) is the error record that the file classes' open fills in.
class HFileException : public HException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    HFileException() = default;
    explicit HFileException(int cause) : m_cause(cause) {}
    HFileException(int cause, const char* sourceFile, int line) : HException(sourceFile, line), m_cause(cause) {}
    HFileException(const HFileException&) = default;
    HFileException& operator=(const HFileException&) = default;

    const char* GetName() const override { return "FileException"; }
    void GetMessage(char* buffer, size_t size) const override;
    int GetCause() const { return m_cause; }
    void SetCause(int cause) { m_cause = cause; }

private:
    int m_cause = none;
};

// The object stores' exception: the cause field carries the store's code
// (12 locked or busy, 13 disk full, 1 any other failure, or a file cause).
class HDatabaseException : public HFileException {
public:
    explicit HDatabaseException(int code) : HFileException(code) {}
    HDatabaseException(int code, const char* sourceFile, int line) : HFileException(code, sourceFile, line) {}
    HDatabaseException(const HDatabaseException&) = default;
    const char* GetName() const override { return "HDatabaseException"; }
};

class HBadAllocException : public HException {
public:
    using HException::HException;
    HBadAllocException(const HBadAllocException&) = default;
    const char* GetName() const override { return "BadAllocException"; }
};

class HInvalidArgumentException : public HException {
public:
    using HException::HException;
    HInvalidArgumentException(const HInvalidArgumentException&) = default;
    const char* GetName() const override { return "InvalidArgumentException"; }
};

class HMemoryException : public HException {
public:
    HMemoryException() = default;
    HMemoryException(const HMemoryException&) = default;
    const char* GetName() const override { return "MemoryException"; }
};

class HNotFoundException : public HException {
public:
    using HException::HException;
    HNotFoundException(const HNotFoundException&) = default;
    const char* GetName() const override { return "NotFoundException"; }
};
