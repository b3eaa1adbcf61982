// Runtime annotations at class, field, method, constructor and parameter
// level, with an element of every kind (the eight primitive kinds, String,
// enum, class, nested annotation, arrays of them) and default values of
// every kind; a class-retention annotation as well, which only javap sees.
// main prints what reflection reads, in a fixed order, so the reassembled
// classes must give the same text: that takes the annotation attributes,
// the AnnotationDefault attributes and the annotation and enum class flags.
import java.lang.annotation.Annotation;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.reflect.Array;
import java.lang.reflect.Constructor;
import java.lang.reflect.Method;
import java.util.Arrays;
import java.util.Comparator;

enum Level {
    LOW,
    HIGH
}

@Retention(RetentionPolicy.RUNTIME)
@interface Marker {
    String value();
}

@Retention(RetentionPolicy.CLASS)
@interface Note {
    String value() default "class retention";
}

@Retention(RetentionPolicy.RUNTIME)
@interface Every {
    byte b() default -1;
    char c() default '\u00e9';
    short s() default 300;
    int i() default Integer.MIN_VALUE;
    long j() default Long.MAX_VALUE;
    float f() default Float.NaN;
    double d() default -0.0;
    boolean z() default true;
    String str() default "d\u00e9f\"ault\n\u20ac";
    Level e() default Level.HIGH;
    Class<?> k() default void.class;
    Marker a() default @Marker("default");
    int[] ia() default {1, 2, 3};
    String[] sa() default {};
    Marker[] ma() default {@Marker("m1"), @Marker("m2")};
    Class<?>[] ka() default {int.class, Object[].class, Annotated.class};
    Level[] ea() default {Level.LOW};
    boolean[] za() default {true, false};
    double[] da() default {1.5, Double.NEGATIVE_INFINITY};
}

@Every(b = 7, c = 'Z', s = -2, i = 42, j = -9L, f = 1.25f, d = 6.022e23, z = false, str = "class",
       e = Level.LOW, k = int[][].class, a = @Marker("nested"), ia = {}, sa = {"x", "y"},
       ma = {@Marker("only")}, ka = {String.class}, ea = {Level.HIGH, Level.LOW})
@Marker("class")
@Note
public class Annotated {
    @Marker("field")
    @Every(i = -1, str = "field")
    public int plain;

    @Deprecated
    @Note("on a field")
    protected String old = "old";

    @Marker("constructor")
    public Annotated(@Marker("constructor parameter") int x) {
        plain = x;
    }

    @Deprecated
    @Marker("method")
    @Note("on a method")
    public String greet(@Marker("p0") String who, int unmarked, @Every(k = Level.class) @Marker("p2") long n) {
        return "hello " + who + unmarked + n;
    }

    static String show(Object v) {
        if (v == null)
            return "null";
        if (v.getClass().isArray()) {
            StringBuilder s = new StringBuilder("{");
            for (int i = 0; i < Array.getLength(v); i++)
                s.append(i == 0 ? "" : ", ").append(show(Array.get(v, i)));
            return s.append('}').toString();
        }
        if (v instanceof Annotation)
            return show((Annotation) v);
        if (v instanceof Class)
            return ((Class<?>) v).getName() + ".class";
        if (v instanceof Float || v instanceof Double)
            return v + (v instanceof Float ? "f" : "d");
        if (v instanceof Character)
            return "'\\u" + Integer.toHexString((Character) v) + "'";
        return v.getClass().getSimpleName() + " " + v;
    }

    static Method[] sorted(Method[] methods) {
        Arrays.sort(methods, new Comparator<Method>() {
            public int compare(Method a, Method b) {
                return a.getName().compareTo(b.getName());
            }
        });
        return methods;
    }

    static String show(Annotation a) {
        StringBuilder s = new StringBuilder("@").append(a.annotationType().getName()).append('(');
        String sep = "";
        for (Method m : sorted(a.annotationType().getDeclaredMethods())) {
            try {
                s.append(sep).append(m.getName()).append('=').append(show(m.invoke(a)));
            } catch (ReflectiveOperationException e) {
                s.append(sep).append(m.getName()).append('!').append(e);
            }
            sep = ", ";
        }
        return s.append(')').toString();
    }

    static void print(String where, Annotation[] annotations) {
        Arrays.sort(annotations, new Comparator<Annotation>() {
            public int compare(Annotation a, Annotation b) {
                return a.annotationType().getName().compareTo(b.annotationType().getName());
            }
        });
        System.out.println(where + ": " + annotations.length);
        for (Annotation a : annotations)
            System.out.println("    " + show(a));
    }

    public static void main(String[] args) throws Exception {
        print("class", Annotated.class.getDeclaredAnnotations());
        print("field plain", Annotated.class.getDeclaredField("plain").getDeclaredAnnotations());
        print("field old", Annotated.class.getDeclaredField("old").getDeclaredAnnotations());
        Constructor<?> c = Annotated.class.getConstructor(int.class);
        print("constructor", c.getDeclaredAnnotations());
        for (Annotation[] p : c.getParameterAnnotations())
            print("  constructor parameter", p);
        Method greet = Annotated.class.getMethod("greet", String.class, int.class, long.class);
        print("method greet", greet.getDeclaredAnnotations());
        for (Annotation[] p : greet.getParameterAnnotations())
            print("  parameter", p);
        System.out.println(Every.class.isAnnotation() + " " + Level.class.isEnum() + " "
                + Marker.class.getAnnotation(Retention.class).value());
        for (Method m : sorted(Every.class.getDeclaredMethods()))
            System.out.println("default " + m.getName() + " = " + show(m.getDefaultValue()));
        System.out.println(new Annotated(3).greet("you", 1, 2L));
    }
}
