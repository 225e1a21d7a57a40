<?php
// Group B, document/literal.
class GroupBDocLitEcho
{
    public function echoStructAsSimpleTypes($request)
    {
        $record = $request->inputStruct;
        return ['String' => $record->varString, 'Int' => $record->varInt, 'Float' => $record->varFloat];
    }

    public function echoSimpleTypesAsStruct($request)
    {
        return ['echoSimpleTypesAsStructReturn' => [
            'varString' => $request->inputString,
            'varInt' => $request->inputInteger,
            'varFloat' => $request->inputFloat,
        ]];
    }

    public function echoNestedStruct($request) { return ['outputStruct' => $request->inputStruct]; }
    public function echoNestedArray($request) { return ['outputArrayStruct' => $request->inputArrayStruct]; }
}
