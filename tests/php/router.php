<?php
// Independent echo peer for the three interop services, built on PHP's SoapServer and the
// project's WSDL files.
//
// Start (from any directory, naming the script by its path):
//   php -S 127.0.0.1:<port> tests/php/router.php
//
// Endpoints: /velt/baseDL, /velt/groupBDL (document/literal), /velt/cgroupB (rpc/encoded).
// POST a SOAP request to an endpoint; GET on an endpoint returns its WSDL.

require_once __DIR__ . '/BaseDocLitEcho.php';
require_once __DIR__ . '/GroupBDocLitEcho.php';
require_once __DIR__ . '/GroupBEncodedEcho.php';

// Edits to the WSDL files must take effect on the next start, never be shadowed by a cache.
ini_set('soap.wsdl_cache_enabled', '0');

const ECHO_SERVICES = [
    '/velt/baseDL'   => ['baseDL.wsdl', BaseDocLitEcho::class],
    '/velt/groupBDL' => ['groupBDL.wsdl', GroupBDocLitEcho::class],
    '/velt/cgroupB'  => ['cgroupB.wsdl', GroupBEncodedEcho::class],
];

$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (!isset(ECHO_SERVICES[$path])) {
    http_response_code(404);
    header('Content-Type: text/plain');
    echo "no service at this path\n";
    return true;
}

[$wsdlName, $handlerClass] = ECHO_SERVICES[$path];
$wsdlFile = dirname(__DIR__, 2) . '/wsdl/' . $wsdlName;

if ($_SERVER['REQUEST_METHOD'] === 'GET') {
    header('Content-Type: text/xml; charset=utf-8');
    readfile($wsdlFile);
    return true;
}

$server = new SoapServer($wsdlFile, [
    'cache_wsdl' => WSDL_CACHE_NONE,
    // A one-item array stays an array, so it is echoed as an array.
    'features' => SOAP_SINGLE_ELEMENT_ARRAYS,
]);
$server->setClass($handlerClass);
$server->handle();
return true;
