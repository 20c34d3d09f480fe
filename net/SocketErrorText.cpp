/*
 * Turns errno values and getaddrinfo results into one range of error numbers, and those numbers
 * into readable text. A failed call's code goes through one of the two converters, and the number
 * that comes out can be kept and later handed to the text lookup. Two constant tables drive this,
 * one from errno to BSD number and one from error number to text; both are searched from the top,
 * and the first match wins. Numbers without a row still give a result, so no lookup fails. Nothing
 * here changes shared state.
 */
#include "net/SocketErrorText.h"

#include <cerrno>
#include <netdb.h>

namespace {

// Pairs the platform's errno value with the BSD number that stands for it.
struct ErrnoMapping {
    int err;
    int bsd;
};

// Written with the errno names, so the left side follows the platform: on Linux ECONNREFUSED is
// 111, yet it is reported as 10061. Several errno values may share a number, as EMFILE and ENFILE
// do with 24 and ENOBUFS and ENOMEM with 55, so the mapping can't be reversed.
constexpr ErrnoMapping bsdTable[] = {
    {EPERM, 1},         {ESRCH, 3},          {EINTR, 4},           {ENXIO, 6},
    {EBADF, 9},         {EACCES, 13},        {EFAULT, 14},         {EINVAL, 22},
    {EMFILE, 24},       {ENFILE, 24},        {EPIPE, 32},          {EAGAIN, 35},
    {EINPROGRESS, 36},  {EALREADY, 37},      {ENOTSOCK, 38},       {EDESTADDRREQ, 39},
    {EMSGSIZE, 40},     {EPROTOTYPE, 41},    {ENOPROTOOPT, 42},    {EPROTONOSUPPORT, 43},
    {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45}, {EPFNOSUPPORT, 46},   {EAFNOSUPPORT, 47},
    {EADDRINUSE, 48},   {EADDRNOTAVAIL, 49}, {ENETDOWN, 50},       {ENETUNREACH, 51},
    {ENETRESET, 52},    {ECONNABORTED, 53},  {ECONNRESET, 54},     {ENOBUFS, 55},
    {ENOMEM, 55},       {EISCONN, 56},       {ENOTCONN, 57},       {ESHUTDOWN, 58},
    {ETOOMANYREFS, 59}, {ETIMEDOUT, 60},     {ECONNREFUSED, 61},   {ELOOP, 62},
    {ENAMETOOLONG, 63}, {EHOSTDOWN, 64},     {EHOSTUNREACH, 65},   {ENOTEMPTY, 66},
};

struct Text {
    int error;
    const char* text;
};

// Keyed by the final number, offset included. A new row in the errno table needs one here too, or
// its error shows as a bare number.
constexpr Text textTable[] = {
    {-1, "Connection closed"},
    {11001, "DNS: Host Not Found"},
    {11002, "DNS: Try Again"},
    {11003, "DNS: Unrecoverable Error"},
    {11004, "DNS: No Data"},
    {10001, "Not owner"},
    {10003, "No such process"},
    {10004, "Interrupted system call"},
    {10006, "No such device or address"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10032, "Broken pipe"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {12001, "Format error"},
    {12002, "Server failure"},
    {12003, "Domain does not exist"},
    {12004, "Unsupported query type"},
    {12005, "Query refused"},
};

}  // namespace

int SocketErrorFromErrno(int err)
{
    if (err == 0)
        return 0;
    // POSIX lets the two values differ, and the table has a row for EAGAIN only.
    if (err == EWOULDBLOCK)
        err = EAGAIN;
    for (const ErrnoMapping& m : bsdTable)
        if (m.err == err)
            return 10000 + m.bsd;
    // An errno without a row keeps its own value: ENOENT, 2 on Linux, gives 10002, which the text
    // lookup shows as "Socket Error 10002".
    return 10000 + err;
}

int SocketErrorFromResolver(int gaiError)
{
    switch (gaiError) {
    case 0:
        return 0;
    case EAI_NONAME:
        return SocketHostNotFound;
    case EAI_AGAIN:
        return SocketTryAgain;
#ifdef EAI_NODATA
    // These two codes are extensions that the C library's headers may leave undefined, hence the
    // guards. Both mean that the name exists but has no usable address.
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return SocketNoData;
    // Every other failure ends here, EAI_SYSTEM included; errno isn't consulted for it.
    default:
        return SocketNoRecovery;
    }
}

Estring SocketErrorText(int error)
{
    for (const Text& t : textTable)
        if (t.error == error)
            return Estring(t.text);
    // Zero has no row either, so success gives "Socket Error 0"; test for it before asking for a
    // text.
    return Estring("Socket Error ") + Estring::FromInt(error);
}
