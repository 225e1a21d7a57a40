<?php
// Base suite, document/literal: each operation returns its one parameter under the result
// element name of its response.
class BaseDocLitEcho
{
    public function echoString($request) { return ['echoStringReturn' => $request->inputString]; }
    public function echoInteger($request) { return ['echoIntegerReturn' => $request->inputInteger]; }
    public function echoFloat($request) { return ['echoFloatReturn' => $request->inputFloat]; }
    public function echoStruct($request) { return ['structReturn' => $request->structInput]; }
    public function echoBase64($request) { return ['echoBase64Return' => $request->inputBase64]; }
    public function echoDate($request) { return ['echoDateReturn' => $request->inputDate]; }
    public function echoHexBinary($request) { return ['echoHexBinaryReturn' => $request->inputHexBinary]; }
    public function echoDecimal($request) { return ['echoDecimalReturn' => $request->inputDecimal]; }
    public function echoBoolean($request) { return ['echoBooleanReturn' => $request->inputBoolean]; }

    // An empty array arrives as no element at all.
    public function echoStringArray($request) { return ['echoStringArrayReturn' => $request->inputStringArray ?? []]; }
    public function echoIntegerArray($request) { return ['echoIntegerArrayReturn' => $request->inputIntegerArray ?? []]; }
    public function echoFloatArray($request) { return ['echoFloatArrayReturn' => $request->inputFloatArray ?? []]; }
    public function echoStructArray($request) { return ['structArrayReturn' => $request->structArray ?? []]; }

    public function echoVoid($request) { return []; }
}
