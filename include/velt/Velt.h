/** \file
 * Everything a client of the runtime needs: include this one header.
 *
 * \mainpage Velt client runtime
 *
 * A SOAP 1.1 client runtime over HTTP. A Call object sends one operation at a time to one
 * endpoint and reads its reply; records cross into and out of the runtime only through
 * the caller's callbacks. The same sixty operations are also plain functions in a table
 * (the flat binding, FlatBinding.h). A complete first client: echostring.cpp, installed
 * under share/doc/velt/examples with a CMakeLists.txt that builds it.
 *
 * \section cycle The call cycle
 *
 * 1. Once per call object: `Call* call = new Call;`, then `call->SetProtocol(PROTOCOL_HTTP)`
 *    and `call->SetEndpointURI("http://host:port/path")`.
 * 2. For each operation, in this order:
 *    - `Initialize(style, 0)`, the style PROVIDER_OBJECT_LITERAL (document/literal) or
 *      PROVIDER_FLAT_ENCODED (rpc/encoded). When it gives nonzero the operation is already
 *      over: call nothing more of it.
 *    - `SetTransportProperty(TRANSPORT_SOAP_ACTION, action)`, `SetSOAPVersion(SOAP_V11)`,
 *      `SetOperation(operationName, operationsNamespace)`.
 *    - The parameters, in the order they go on the wire: `AddParameter`,
 *      `AddBasicArrayParameter`, `AddCmplxParameter`, `AddCmplxArrayParameter`.
 *    - `Invoke()`, then `CheckMessage(responseName, operationsNamespace)`. Read the
 *      results only when both gave 0.
 *    - The reads: `GetElementAs...`, `GetAttributeAs...`, `GetBasicArray`,
 *      `GetCmplxObject`, `GetCmplxArray`.
 *    - `UnInitialize()`, whatever happened before: 0 when the whole operation succeeded.
 * 3. `delete call;` through its virtual destructor.
 *
 * In the flat form, `GetStubObject(PROTOCOL_HTTP, url)` gives a FlatCall with protocol and
 * endpoint set: call entry k of `table` with `instance` first, e.g.
 * `flat->table->Invoke(flat->instance)`. A FlatCall is never released.
 *
 * \section results Results and failures
 *
 * Every operation that gives an int32_t gives 0 for success and nonzero for failure; the
 * others report a failure in the operation (see CallOperations.h). Nothing is thrown and
 * nothing is written to standard output or standard error.
 *
 * How an operation ended is told by `UnInitialize()`: 0 when every step of it succeeded,
 * the reads of its results included, nonzero when any failed (a read that finds no value,
 * or one not of its type, gives 0 or null and fails the operation). A trace or report
 * file named by VELT_TRACE or VELT_REPORT that cannot be opened or written (a full disk)
 * fails the operation too. Call::LastFailureReason() gives one line on why the operation
 * in progress has failed ("" while nothing has), and after `UnInitialize()` why the one
 * that just ended failed, "" when it succeeded. The reason is the first thing that went
 * wrong, naming what was tried: `connection refused by 127.0.0.1:8080`, `connection timed
 * out after 10.0 s connecting to host:80 (VELT_CONNECT_TIMEOUT 10.0 s)`, `no complete reply
 * within 60.0 s from host:80 (VELT_TIMEOUT 60.0 s)`, `host name not resolved: host`,
 * `HTTP status 404 Not Found from http://host:80/path: <text of the page>`, `Fault
 * SOAP-ENV:Server: ...`, `VELT_TRACE cannot be written: "/path": No space left on device`.
 *
 * \section ownership Who owns what
 *
 * What the caller hands in (values, strings, arrays, records) stays the caller's: it must
 * stay valid until Invoke has returned, and the runtime never releases it. What a read
 * hands back is the caller's: strings, binary data and basic array blocks come from
 * malloc and are released with free() (a string array: each string, then the block);
 * records and record arrays are released with the free callback given to the read, as
 * `freeFn(record, false, 0)` or `freeFn(block, true, count)`. The text of
 * LastFailureReason() belongs to the call.
 *
 * \section threads Threads
 *
 * A call object is used by one thread at a time. Different call objects may run
 * operations on different threads at once: each has its own connection, request and
 * reply. GetStubObject may be called from several threads; CallBase::s_Initialize may
 * not (GetStubObject calls it under a lock). Record callbacks run on the calling thread,
 * inside the runtime call. Invoke reads the VELT_ settings from the environment: do not
 * change the environment while another thread may be in Invoke or UnInitialize. The first
 * Invoke of the process initialises libcurl; a program that uses libcurl on other threads
 * itself calls curl_global_init before starting them. Operations of several threads that
 * trace to one VELT_TRACE file may interleave their exchanges there; each VELT_REPORT
 * line is written whole.
 *
 * \section settings Settings
 *
 * Read from the environment at each Invoke: VELT_TRACE (a file that receives every
 * request and reply and each operation's verdict), VELT_REPORT (a file that receives one
 * JSON line per operation), VELT_CONNECT_TIMEOUT and VELT_TIMEOUT (seconds; VELT_TIMEOUT
 * bounds the whole operation, the reads of its results included), VELT_MAX_REPLY (bytes),
 * and libcurl's proxy variables. A setting that cannot be used (not a number, out of
 * range, a file that cannot be opened) fails every operation with a reason naming it and
 * its value.
 */
#pragma once

#include <velt/Call.h>
#include <velt/FlatBinding.h>
