<?php
// Calls every operation of the three echo services through PHP's SoapClient, loaded with the
// project's WSDL files, and checks that each reply carries exactly what was sent.
//
//   php soapclient_roundtrip.php http://127.0.0.1:<port>
//
// Prints one line per failed case and exits nonzero if any failed.

if ($argc !== 2) {
    fwrite(STDERR, "usage: php soapclient_roundtrip.php <base URL>\n");
    exit(2);
}
$baseUrl = rtrim($argv[1], '/');
$wsdlDir = dirname(__DIR__, 2) . '/wsdl';
ini_set('soap.wsdl_cache_enabled', '0');
ini_set('default_socket_timeout', '10');

function makeClient(string $wsdl, string $location): SoapClient
{
    return new SoapClient($wsdl, [
        'location' => $location,
        'cache_wsdl' => WSDL_CACHE_NONE,
        'features' => SOAP_SINGLE_ELEMENT_ARRAYS,
        'exceptions' => true,
        'connection_timeout' => 5,
    ]);
}

// Records come back as objects; they are compared by their members, not their class.
function asArrays($value)
{
    if (is_object($value)) {
        $value = (array)$value;
    }
    return is_array($value) ? array_map('asArrays', $value) : $value;
}

$failures = 0;
function check(string $case, callable $call, $expected): void
{
    global $failures;
    try {
        $got = $call();
    } catch (Throwable $e) {
        $got = 'fault: ' . $e->getMessage();
    }
    if (asArrays($got) !== asArrays($expected)) {
        $failures++;
        echo "FAIL $case: expected ", var_export($expected, true), ", got ", var_export($got, true), "\n";
    }
}

function record(string $s, int $i, float $f): array
{
    return ['varString' => $s, 'varInt' => $i, 'varFloat' => $f];
}

$awkward = "a & b < c > d \"quoted\" 'single' \u{00e9}\u{4e2d}";
$bytes = '';
for ($b = 0; $b < 256; $b++) {
    $bytes .= chr($b);
}

// Base suite, document/literal.
$base = makeClient("$wsdlDir/baseDL.wsdl", "$baseUrl/velt/baseDL");
foreach (['', 'plain', $awkward] as $s) {
    check("echoString " . json_encode($s), fn() => $base->echoString(['inputString' => $s])->echoStringReturn, $s);
}
foreach ([[], ['one'], ['a', $awkward, '']] as $list) {
    check("echoStringArray " . count($list), fn() => $base->echoStringArray(['inputStringArray' => $list])->echoStringArrayReturn ?? [], $list);
}
foreach ([0, 56, -2147483648, 2147483647] as $n) {
    check("echoInteger $n", fn() => $base->echoInteger(['inputInteger' => $n])->echoIntegerReturn, $n);
}
foreach ([[], [7], [1, -2, 3000000]] as $list) {
    check("echoIntegerArray " . count($list), fn() => $base->echoIntegerArray(['inputIntegerArray' => $list])->echoIntegerArrayReturn ?? [], $list);
}
foreach ([0.0, 1.4214, -12345.679, 1.5e-7, INF, -INF] as $x) {
    check("echoFloat $x", fn() => $base->echoFloat(['inputFloat' => $x])->echoFloatReturn, $x);
}
foreach ([[], [1.25], [1.4214, -3.5, 1e10]] as $list) {
    check("echoFloatArray " . count($list), fn() => $base->echoFloatArray(['inputFloatArray' => $list])->echoFloatArrayReturn ?? [], $list);
}
$struct = record($awkward, 5000, 12345.734);
check('echoStruct', fn() => $base->echoStruct(['structInput' => $struct])->structReturn, $struct);
foreach ([[], [$struct], [$struct, record('second', -1, 0.5), record('', 0, 0.0)]] as $list) {
    check("echoStructArray " . count($list), fn() => $base->echoStructArray(['structArray' => $list])->structArrayReturn ?? [], $list);
}
check('echoVoid', fn() => (array)$base->echoVoid([]), []);
foreach (['', 'x', $bytes] as $data) {
    check("echoBase64 " . strlen($data), fn() => $base->echoBase64(['inputBase64' => $data])->echoBase64Return, $data);
    check("echoHexBinary " . strlen($data), fn() => $base->echoHexBinary(['inputHexBinary' => $data])->echoHexBinaryReturn, $data);
}
check('echoDate', fn() => $base->echoDate(['inputDate' => '2026-12-20T06:30:00Z'])->echoDateReturn, '2026-12-20T06:30:00Z');
check('echoDecimal', fn() => $base->echoDecimal(['inputDecimal' => '1234.56789'])->echoDecimalReturn, '1234.56789');
foreach ([true, false] as $flag) {
    check('echoBoolean ' . var_export($flag, true), fn() => $base->echoBoolean(['inputBoolean' => $flag])->echoBooleanReturn, $flag);
}

// Group B, document/literal.
$groupB = makeClient("$wsdlDir/groupBDL.wsdl", "$baseUrl/velt/groupBDL");
check('groupBDL echoStructAsSimpleTypes', function () use ($groupB, $struct) {
    $reply = $groupB->echoStructAsSimpleTypes(['inputStruct' => $struct]);
    return record($reply->String, $reply->Int, $reply->Float);
}, $struct);
check('groupBDL echoSimpleTypesAsStruct',
    fn() => $groupB->echoSimpleTypesAsStruct(['inputFloat' => 1.4214, 'inputInteger' => 56, 'inputString' => $awkward])->echoSimpleTypesAsStructReturn,
    record($awkward, 56, 1.4214));
$nested = record('outer', 1, 2.5) + ['varStruct' => record('inner', -7, 0.125)];
check('groupBDL echoNestedStruct', fn() => $groupB->echoNestedStruct(['inputStruct' => $nested])->outputStruct, $nested);
foreach ([['x'], ['red', $awkward, 'blue']] as $list) {
    $arrayStruct = record('with array', 3, 4.75) + ['varArray' => $list];
    check('groupBDL echoNestedArray ' . count($list), fn() => $groupB->echoNestedArray(['inputArrayStruct' => $arrayStruct])->outputArrayStruct, $arrayStruct);
}

// Group B, rpc/encoded.
$encoded = makeClient("$wsdlDir/cgroupB.wsdl", "$baseUrl/velt/cgroupB");
check('cgroupB echoStructAsSimpleTypes', function () use ($encoded, $struct) {
    $reply = $encoded->echoStructAsSimpleTypes($struct);
    return record($reply['outputString'], $reply['outputInteger'], $reply['outputFloat']);
}, $struct);
check('cgroupB echoSimpleTypesAsStruct', fn() => $encoded->echoSimpleTypesAsStruct(1.4214, 56, $awkward), record($awkward, 56, 1.4214));
check('cgroupB echoNestedStruct', fn() => $encoded->echoNestedStruct($nested), $nested);
foreach ([[], ['x'], ['red', $awkward, 'blue']] as $list) {
    $arrayStruct = record('with array', 3, 4.75) + ['varArray' => $list];
    check('cgroupB echoNestedArray ' . count($list), fn() => $encoded->echoNestedArray($arrayStruct), $arrayStruct);
}

if ($failures > 0) {
    echo "$failures case(s) failed\n";
    exit(1);
}
echo "all operations echoed\n";
